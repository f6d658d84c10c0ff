#pragma once

#include <vector>

#include "engine/EntryList.h"

namespace narabio {

// Ascending order of the words, equal words kept (a stable LSD radix sort over
// the 60 bits an entry can use; linear in the number of entries).
void SortEntries(std::vector<EntryWord>& words);

// Keeps the first occurrence of every different word, in list order.
void KeepFirstOccurrences(std::vector<EntryWord>& words);

}  // namespace narabio
