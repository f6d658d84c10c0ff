#pragma once

// Tests on whole blocks whose entries share their first code units, as the
// blocks of a generated list do: what the shared code units decide is worked
// out once for the block, and only the last few code units of each entry are
// looked at.

#include <cstdint>

#include "engine/EntryList.h"

namespace narabio::kernels {

// The most code units after the shared ones that the shared form looks at.
inline constexpr int kMostTail = 4;

// SameTogetherOf for the 64 words at in: when none is longer than the first
// and they share all but their last kMostTail code units or fewer, sets
// bit j of bits for each in[j] that passes and returns true; otherwise
// returns false.
bool SameTogetherShared(const EntryWord* in, std::uint64_t& bits);

}  // namespace narabio::kernels
