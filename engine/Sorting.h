#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "engine/EntryList.h"
#include "engine/PassPoll.h"
#include "engine/Releaser.h"

namespace narabio {

// Ascending order of the words, equal words kept (a stable LSD radix sort over
// the bits in which the words differ; linear in the number of entries). Every
// pass polls through `poll` (see PassPoll); false when that stopped the sort,
// the words are then in no particular order. Large buffers of the work go to
// `releaser` (freed at once without one).
bool SortEntries(std::span<EntryWord> words, const PassPoll& poll = {},
                 Releaser* releaser = nullptr);

// Moves the first occurrence of every different word to the front, in list
// order, and returns how many there are; nothing when `poll` stopped the work
// (the words are then in no particular order).
std::optional<std::size_t> KeepFirstOccurrencesIn(std::span<EntryWord> words,
                                                  const PassPoll& poll = {},
                                                  Releaser* releaser = nullptr);

// The same on a vector, cut to the words kept; false when stopped (the
// vector then keeps its size).
template <typename Vector>
bool KeepFirstOccurrences(Vector& words, const PassPoll& poll = {}, Releaser* releaser = nullptr) {
    const std::optional<std::size_t> kept =
        KeepFirstOccurrencesIn(std::span<EntryWord>(words.data(), words.size()), poll, releaser);
    if (!kept) return false;
    words.resize(*kept);
    return true;
}

}  // namespace narabio
