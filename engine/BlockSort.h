#pragma once

// The combination on whole blocks of entries of one length: each block is
// taken apart into one byte column per place and put through a sorting
// network, many entries at a time.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/EntryKernels.h"
#include "engine/EntryList.h"

namespace narabio::kernels {

// A sorting network for n values: the pairs of places to put in order, one
// pair after the other (Batcher's odd-even merge sort, cut down to n).
struct Comparator {
    int low;
    int high;
};

template <int N>
constexpr auto SortingNetwork() {
    auto walk = [](auto&& pair) {
        for (int p = 1; p < N; p <<= 1) {
            for (int k = p; k >= 1; k >>= 1) {
                for (int j = k % p; j + k < N; j += 2 * k) {
                    for (int i = 0; i < std::min(k, N - j - k); ++i) {
                        if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) pair(i + j, i + j + k);
                    }
                }
            }
        }
    };
    constexpr int count = [&] {
        int c = 0;
        walk([&](int, int) { ++c; });
        return c;
    }();
    std::array<Comparator, static_cast<std::size_t>(count)> network{};
    std::size_t at = 0;
    walk([&](int low, int high) { network[at++] = {low, high}; });
    return network;
}

// One place of a block of 64 entries, a byte per entry.
using BlockColumn = std::array<std::uint8_t, 64>;

template <int Low, int High, std::size_t Len>
void PutInOrder(std::array<BlockColumn, Len>& at) {
    for (std::size_t j = 0; j < 64; ++j) {
        const unsigned a = at[Low][j];
        const unsigned b = at[High][j];
        at[Low][j] = static_cast<std::uint8_t>(a < b ? a : b);
        at[High][j] = static_cast<std::uint8_t>(a < b ? b : a);
    }
}

// SortedUnits for m (at most 64) words, all of Len code units, when the ranks
// counted are exactly those from low to low + width - 1. The block is taken
// apart into one column of bytes per place, the columns go through a sorting
// network, a minimum and a maximum of 64 bytes at a time, and the block is
// put together again. True when some word changed.
template <int Len>
NARABIO_WIDE_LOOP bool SortedRangeOfLength(const EntryWord* in, EntryWord* out, std::size_t m,
                                           int low, int width) {
    if constexpr (Len == 0) {
        std::copy(in, in + m, out);
        return false;
    } else {
        // A short block is padded, so that every loop runs over 64 entries.
        EntryWord padded[64];
        const EntryWord* words = in;
        if (m < 64) {
            std::copy(in, in + m, padded);
            std::fill(padded + m, padded + 64, EntryWord{0});
            words = padded;
        }
        // Code units outside the range, and the places past the end, become
        // 0xFF: they sort last and are dropped.
        const auto lowRank = static_cast<std::uint8_t>(low);
        const auto span = static_cast<std::uint8_t>(width);
        std::array<BlockColumn, Len> at;
        for (std::size_t p = 0; p < Len; ++p) {
            for (std::size_t j = 0; j < 64; ++j) {
                const auto r =
                    static_cast<std::uint8_t>((words[j] >> (64 - kSymbolBits * (p + 1))) & 0x1F);
                at[p][j] = static_cast<std::uint8_t>(r - lowRank) < span ? r : 0xFF;
            }
        }
        static constexpr auto network = SortingNetwork<Len>();
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (PutInOrder<network[I].low, network[I].high>(at), ...);
        }
        (std::make_index_sequence<network.size()>{});
        EntryWord changed = 0;
        for (std::size_t j = 0; j < m; ++j) {
            EntryWord w = 0;
            for (std::size_t p = 0; p < Len; ++p) {
                const std::uint8_t r = at[p][j];
                w |= static_cast<EntryWord>(r == 0xFF ? 0 : r) << (64 - kSymbolBits * (p + 1));
            }
            out[j] = w;
            changed |= w ^ words[j];
        }
        return changed != 0;
    }
}

// The combination when the ranks counted are exactly low to low + width - 1
// (at most 16 of them): each word's counted code units in ascending order.
struct SortedRange {
    int low;
    int width;
    EntryWord operator()(EntryWord w) const {
        const std::uint32_t counted = ((std::uint32_t{1} << width) - 1) << low;
        return SortedUnits(w, counted, low, width);
    }
    template <int Len>
    bool ofLength(const EntryWord* in, EntryWord* out, std::size_t m) const {
        return SortedRangeOfLength<Len>(in, out, m, low, width);
    }
};

}  // namespace narabio::kernels
