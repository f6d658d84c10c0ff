// The rewrites: every entry of the list replaced by another.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/EntryKernels.h"
#include "engine/Frame.h"

namespace narabio {

namespace {

using frame::kDigits;
using kernels::Pack;
using kernels::SymbolBit;
using kernels::Truncate;

}  // namespace

bool Engine::MakeCombination(EntryList& list) {
    const Alphabet& a = list.alphabet();
    const int n = letterno;
    const bool masked = InFukumen;
    // Which ranks are counted, and in masked mode the digit of each rank.
    std::uint32_t counted = 0;
    std::array<int, 32> digitOfRank{};
    std::array<int, 10> digitRank{};
    for (int d = 0; d < 10; ++d)
        digitRank[static_cast<std::size_t>(d)] = a.rankOf(kDigits[static_cast<std::size_t>(d)]);
    if (masked) {
        for (int d = 0; d < n && d < 10; ++d) {
            const int r = digitRank[static_cast<std::size_t>(d)];
            counted |= SymbolBit(r);
            digitOfRank[static_cast<std::size_t>(r)] = d;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const int r = a.rankOf(letter[static_cast<std::size_t>(i)]);
            if (r != 0) counted |= SymbolBit(r);
        }
    }
    counted &= ~std::uint32_t{1};  // rank 0 is never a code unit
    // The counted ranks usually lie within 16 ranks of each other: then one
    // word of 4-bit counters holds them all.
    const int base = counted == 0 ? 0 : std::countr_zero(counted);
    const int width = counted == 0 ? 0 : std::bit_width(counted) - base;
    return RunInPlace(list, [&](EntryWord w) -> EntryWord {
        int ranks[kMaxEntryLength];
        int len = 0;
        if (!masked && width <= 16) return kernels::SortedUnits(w, counted, base, width);
        if (!masked) {
            // The counted code units of the entry, in ascending order: a
            // counting sort with one 4-bit counter per rank.
            std::uint32_t present = 0;
            bool repeated = false;
            const int units = EntryLength(w);
            for (int pos = 0; pos < units; ++pos) {
                const std::uint32_t bit = SymbolBit(EntrySymbol(w, pos));
                repeated |= (present & bit) != 0;
                present |= bit;
            }
            present &= counted;
            EntryWord out = 0;
            if (!repeated) {
                // Every code unit once: the ranks in ascending order.
                int shift = 64 - kSymbolBits;
                while (present != 0) {
                    out |= static_cast<EntryWord>(std::countr_zero(present)) << shift;
                    present &= present - 1;
                    shift -= kSymbolBits;
                }
                return out;
            }
            std::uint64_t cnt[2] = {0, 0};
            for (int pos = 0; pos < units; ++pos) {
                const int r = EntrySymbol(w, pos);
                if (counted & SymbolBit(r)) cnt[r >> 4] += std::uint64_t{1} << (4 * (r & 15));
            }
            while (present != 0) {
                const int r = std::countr_zero(present);
                present &= present - 1;
                for (int c = static_cast<int>((cnt[r >> 4] >> (4 * (r & 15))) & 15); c > 0; --c) {
                    out = WithSymbol(out, len++, r);
                }
            }
            return out;
        }
        // Masked: how often each digit occurs, most frequent first.
        std::array<int, 10> byDigit{};
        for (int pos = 0; pos < kMaxEntryLength; ++pos) {
            const int r = EntrySymbol(w, pos);
            if (r == 0) break;
            if (counted & SymbolBit(r))
                ++byDigit[static_cast<std::size_t>(digitOfRank[static_cast<std::size_t>(r)])];
        }
        const int m = std::clamp(n, 0, 10);
        // Most frequent first: an insertion sort of at most ten counts.
        for (int i = 1; i < m; ++i) {
            const int v = byDigit[static_cast<std::size_t>(i)];
            int j = i;
            for (; j > 0 && byDigit[static_cast<std::size_t>(j - 1)] < v; --j) {
                byDigit[static_cast<std::size_t>(j)] = byDigit[static_cast<std::size_t>(j - 1)];
            }
            byDigit[static_cast<std::size_t>(j)] = v;
        }
        for (int d = 0; d < m; ++d) {
            for (int c = byDigit[static_cast<std::size_t>(d)]; c > 0 && len < kMaxEntryLength;
                 --c) {
                ranks[len++] = digitRank[static_cast<std::size_t>(d)];
            }
        }
        return Pack(ranks, len);
    });
}

namespace {

// The circular form: the least rotation of the entry, then "-", with the
// turns of a count less than the entry's length.
struct CircularForm {
    int turns;
    int dash;

    template <typename Len>
    EntryWord operator()(EntryWord w, Len) const {
        constexpr int L = Len::value;
        if constexpr (L == 0) {
            return kernels::WithLast(w, 0, dash);
        } else {
            // Turns through the whole entry, as a list of full-length entries has.
            if (turns == L - 1) return kernels::WithLast(kernels::LeastRotationOf<L>(w), L, dash);
            return kernels::WithLast(kernels::LeastOfTurns(w, L, turns), L, dash);
        }
    }
    // A block of one length decides once how it turns, so that the loop
    // over its words has no branch.
    template <int L>
    bool ofLength(const EntryWord* in, EntryWord* out, std::size_t m) const {
        if constexpr (L > 0) {
            if (turns == L - 1) {
                auto form = [this](EntryWord w, auto) {
                    return kernels::WithLast(kernels::LeastRotationOf<L>(w), L, dash);
                };
                return kernels::RewriteOfLength<L>(in, out, m, form);
            }
        }
        return kernels::RewriteOfLength<L>(in, out, m, *this);
    }
};

}  // namespace

bool Engine::MakeCircular(EntryList& list) {
    return RunInPlace(list, CircularForm{useno - 1, list.alphabet().rankOf(u'-')});
}

namespace {

// The necklace form: the least of the rotations of the entry and of its
// mirror image, then "-". An entry no longer than the count turns as a whole;
// a longer one has its first count code units turned.
struct NecklaceForm {
    int k;
    int dash;

    template <int L>
    EntryWord whole(EntryWord w) const {
        return kernels::WithLast(std::min(kernels::LeastRotationOf<L>(w),
                                          kernels::LeastRotationOf<L>(kernels::MirrorOf<L>(w))),
                                 L, dash);
    }
    template <typename Len>
    EntryWord operator()(EntryWord w, Len) const {
        constexpr int L = Len::value;
        // Every rotation of the entry and of its mirror image: the first k - 1
        // turns of the entry and k of its mirror image reach all of them.
        if constexpr (L == 0) {
            return kernels::WithLast(w, 0, dash);
        } else {
            if (L <= k) return whole<L>(w);
            const EntryWord current = Truncate(w, k);
            const int cut = EntryLength(current);
            return kernels::WithLast(kernels::LeastTurn(current, cut), cut, dash);
        }
    }
    // A block of one length decides once how it turns, so that the loop
    // over its words has no branch.
    template <int L>
    bool ofLength(const EntryWord* in, EntryWord* out, std::size_t m) const {
        if constexpr (L > 0) {
            if (L <= k) {
                auto form = [this](EntryWord w, auto) { return whole<L>(w); };
                return kernels::RewriteOfLength<L>(in, out, m, form);
            }
        }
        return kernels::RewriteOfLength<L>(in, out, m, *this);
    }
};

}  // namespace

bool Engine::MakeNecklace(EntryList& list) {
    return RunInPlace(list, NecklaceForm{useno, list.alphabet().rankOf(u'-')});
}

bool Engine::MaskLetters(EntryList& list) {
    const Alphabet& a = list.alphabet();
    std::array<int, 10> digitRank{};
    for (int d = 0; d < 10; ++d)
        digitRank[static_cast<std::size_t>(d)] = a.rankOf(kDigits[static_cast<std::size_t>(d)]);
    // The alphabets made here hold the digits at consecutive ranks: then the
    // whole word is masked at once.
    const int zero = digitRank[0];
    bool consecutive = zero != 0;
    for (int d = 1; d < 10; ++d) consecutive &= digitRank[static_cast<std::size_t>(d)] == zero + d;
    if (consecutive) {
        return RunInPlace(
            list, [zero](EntryWord w, auto len) { return kernels::MaskedOf<len()>(w, zero); });
    }
    return RunInPlace(
        list, [&digitRank](EntryWord w, auto len) { return kernels::Masked<len()>(w, digitRank); });
}

}  // namespace narabio
