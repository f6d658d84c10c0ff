#pragma once

// Tests on whole blocks of entries: a block of 64 entries of one length is
// taken apart into one column of bytes per place, so that one comparison of
// two columns compares those places in 32 entries at once.

#include <cstddef>
#include <cstdint>

#include "engine/EntryKernels.h"
#include "engine/EntryList.h"

namespace narabio::kernels {

// SameTogetherOf for the 64 words at in, all of len (3 to kMaxEntryLength)
// code units: bit j for in[j].
std::uint64_t SameTogetherColumns(const EntryWord* in, int len);

// The adjacent filter's test: every code unit stands in one run.
struct SameTogether {
    template <typename Len>
    bool operator()(EntryWord w, Len) const {
        return SameTogetherOf<Len::value>(w);
    }
    template <int Len>
    std::uint64_t passingOfLength(const EntryWord* in, std::size_t m) const {
        if constexpr (Len >= 3) {
            if (m == 64) return SameTogetherColumns(in, Len);
        }
        return PassingOfLength<Len>(in, m, *this);
    }
};

}  // namespace narabio::kernels
