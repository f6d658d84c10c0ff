#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "engine/EntryList.h"
#include "engine/PassPoll.h"

namespace narabio {

// Ascending order of the words, equal words kept (a stable LSD radix sort over
// the bits in which the words differ; linear in the number of entries). Every
// pass polls through `poll` (see PassPoll); false when that stopped the sort,
// the words are then in no particular order.
bool SortEntries(std::span<EntryWord> words, const PassPoll& poll = {});

// Moves the first occurrence of every different word to the front, in list
// order, and returns how many there are; nothing when `poll` stopped the work
// (the words are then in no particular order).
std::optional<std::size_t> KeepFirstOccurrencesIn(std::span<EntryWord> words,
                                                  const PassPoll& poll = {});

// The same on a vector, cut to the words kept; false when stopped (the
// vector then keeps its size).
template <typename Vector>
bool KeepFirstOccurrences(Vector& words, const PassPoll& poll = {}) {
    const std::optional<std::size_t> kept =
        KeepFirstOccurrencesIn(std::span<EntryWord>(words.data(), words.size()), poll);
    if (!kept) return false;
    words.resize(*kept);
    return true;
}

}  // namespace narabio
