#pragma once

#include <cstddef>
#include <span>

#include "engine/EntryList.h"

namespace narabio {

// Ascending order of the words, equal words kept (a stable LSD radix sort over
// the bits in which the words differ; linear in the number of entries).
void SortEntries(std::span<EntryWord> words);

// Moves the first occurrence of every different word to the front, in list
// order, and returns how many there are.
std::size_t KeepFirstOccurrencesIn(std::span<EntryWord> words);

template <typename Vector>
void KeepFirstOccurrences(Vector& words) {
    words.resize(KeepFirstOccurrencesIn(std::span<EntryWord>(words.data(), words.size())));
}

}  // namespace narabio
