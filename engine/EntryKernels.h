#pragma once

// The work on one packed entry for the rewrites and the filters, done on the
// whole word at once where a loop over its code units would branch on them:
// every code unit is a 5-bit group of the word, so rotations are shifts and
// comparisons of many code units are a few masks.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/EntryList.h"

// The loops over a run of entries have every call inlined into them, so that
// the compiler can work on several entries at once. Where the system picks
// one of several builds of a function when the program loads (ELF on x86-64),
// GCC also builds them for processors with AVX2, which hold four entries in a
// register where the baseline holds two. (Clang takes no other attribute with
// its builds for several processors.)
//
// NARABIO_WIDE_LOOP also builds them for processors with AVX-512, for the
// loops that gain from it: the rewrites, which compare and pick whole words
// (a minimum of unsigned 64-bit words is one instruction there) or bytes, and
// the numbering of single-ising, which narrows words to 32-bit lanes. The
// filters' tests run no faster with it.
//
// NARABIO_PLAIN_LOOPS (the sanitizer build) leaves the loops as they are
// written: inlined into one body and built three times, with the sanitizers'
// checks on every step, they would take minutes to compile.
#if defined(NARABIO_PLAIN_LOOPS)
#define NARABIO_ENTRY_LOOP
#define NARABIO_WIDE_LOOP
#elif defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define NARABIO_ENTRY_LOOP __attribute__((flatten, target_clones("avx2", "default")))
#define NARABIO_WIDE_LOOP \
    __attribute__((flatten, target_clones("arch=x86-64-v4", "avx2", "default")))
#elif defined(__GNUC__) || defined(__clang__)
#define NARABIO_ENTRY_LOOP __attribute__((flatten))
#define NARABIO_WIDE_LOOP __attribute__((flatten))
#else
#define NARABIO_ENTRY_LOOP
#define NARABIO_WIDE_LOOP
#endif

namespace narabio::kernels {

// One bit in every group, at `bit` (0 to 4) within the group.
constexpr EntryWord GroupBit(int bit) {
    EntryWord m = 0;
    for (int g = 0; g < kMaxEntryLength; ++g)
        m |= EntryWord{1} << (64 - kSymbolBits * (g + 1) + bit);
    return m;
}
inline constexpr EntryWord kGroupTop = GroupBit(4);
inline constexpr EntryWord kGroupLow = GroupBit(0) | GroupBit(1) | GroupBit(2) | GroupBit(3);

// The first len groups.
constexpr EntryWord LeadingGroups(int len) {
    if (len <= 0) return 0;
    if (len >= kMaxEntryLength) return ~EntryWord{0} << (64 - kSymbolBits * kMaxEntryLength);
    return ~EntryWord{0} << (64 - kSymbolBits * len);
}

// The top bit of every group that is not zero.
constexpr EntryWord NonZeroGroups(EntryWord x) {
    return (((x & kGroupLow) + kGroupLow) | x) & kGroupTop;
}

inline std::uint32_t SymbolBit(int rank) { return std::uint32_t{1} << rank; }

// The set bits of x. Without an instruction for it in the baseline build,
// std::popcount is a call into the compiler's library; the passes count a
// word of bits for every 64 entries, so it is done here in registers.
inline std::size_t CountBits(std::uint64_t x) {
#if defined(__POPCNT__) || !(defined(__GNUC__) || defined(__clang__))
    return static_cast<std::size_t>(std::popcount(x));
#else
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::size_t>((x * 0x0101010101010101ULL) >> 56);
#endif
}

// Packs the first len ranks (at most kMaxEntryLength).
inline EntryWord Pack(const int* ranks, int len) {
    EntryWord w = 0;
    for (int pos = 0; pos < len && pos < kMaxEntryLength; ++pos) w = WithSymbol(w, pos, ranks[pos]);
    return w;
}

// Keeps only the first len symbols.
inline EntryWord Truncate(EntryWord w, int len) {
    if (len <= 0) return 0;
    if (len >= kMaxEntryLength) return w;
    const EntryWord mask = ~EntryWord{0} << (64 - kSymbolBits * len);
    return w & mask;
}

// The ranks an entry holds, one bit each.
inline std::uint32_t Present(EntryWord w) {
    std::uint32_t p = 0;
    for (int i = 0; i < kMaxEntryLength; ++i) {
        p |= SymbolBit(static_cast<int>((w >> (64 - kSymbolBits * (i + 1))) & 0x1F));
    }
    return p & ~std::uint32_t{1};  // rank 0: past the end
}

// w with the rank added after its len code units (dropped when it is full).
inline EntryWord WithLast(EntryWord w, int len, int rank) {
    if (len >= kMaxEntryLength) return w;
    return WithSymbol(w, len, rank);
}

// The first len code units of w rotated left by t (0 < t < len).
template <int Len>
constexpr EntryWord Rotated(EntryWord w, int t) {
    return ((w << (kSymbolBits * t)) | (w >> (kSymbolBits * (Len - t)))) & LeadingGroups(Len);
}

// The first Len code units of w (w holds no more) rotated left by t
// (0 < t < Len <= 10), followed by bits that may be anything: the word and a
// copy of it after its last code unit, shifted. Rotations a whole copy apart
// start again from a full rotation.
template <int Len>
constexpr EntryWord RotatedLoose(EntryWord w, int t) {
    constexpr int reach = kMaxEntryLength - Len;
    const int from = (t - 1) / reach * reach;
    const EntryWord base = from == 0 ? w : Rotated<Len>(w, from);
    return (base | (base >> (kSymbolBits * Len))) << (kSymbolBits * (t - from));
}

template <int Len>
EntryWord LeastRotationOf(EntryWord w) {
    EntryWord best = w;
    // With room for fewer than two code units after the entry, the copies
    // would cost more than they save.
    if constexpr (Len <= kMaxEntryLength - 2) {
        // The bits after the first Len code units only decide between equal
        // rotations, so they are cleared once at the end.
        [&]<int... T>(std::integer_sequence<int, T...>) {
            ((best = std::min(best, RotatedLoose<Len>(w, T + 1))), ...);
        }
        (std::make_integer_sequence<int, Len - 1>{});
        return best & LeadingGroups(Len);
    } else {
        [&]<int... T>(std::integer_sequence<int, T...>) {
            ((best = std::min(best, Rotated<Len>(w, T + 1))), ...);
        }
        (std::make_integer_sequence<int, Len - 1>{});
        return best;
    }
}

template <int Len>
EntryWord MirrorOf(EntryWord w) {
    EntryWord r = 0;
    [&]<int... I>(std::integer_sequence<int, I...>) {
        ((r |= ((w << (kSymbolBits * I)) >> (64 - kSymbolBits)) << (64 - kSymbolBits * (Len - I))),
         ...);
    }
    (std::make_integer_sequence<int, Len>{});
    return r;
}

// Calls f with the entry length as a constant (0 to 12) and returns what it
// returns; a length outside that range counts as 0.
template <typename F>
decltype(auto) WithLength(int len, F&& f) {
    switch (len) {
        case 1:
            return f(std::integral_constant<int, 1>{});
        case 2:
            return f(std::integral_constant<int, 2>{});
        case 3:
            return f(std::integral_constant<int, 3>{});
        case 4:
            return f(std::integral_constant<int, 4>{});
        case 5:
            return f(std::integral_constant<int, 5>{});
        case 6:
            return f(std::integral_constant<int, 6>{});
        case 7:
            return f(std::integral_constant<int, 7>{});
        case 8:
            return f(std::integral_constant<int, 8>{});
        case 9:
            return f(std::integral_constant<int, 9>{});
        case 10:
            return f(std::integral_constant<int, 10>{});
        case 11:
            return f(std::integral_constant<int, 11>{});
        case 12:
            return f(std::integral_constant<int, 12>{});
        default:
            return f(std::integral_constant<int, 0>{});
    }
}

// Calls f with the entry length as a constant (1 to 12); returns w for 0.
template <typename F>
EntryWord ByLength(int len, EntryWord w, F&& f) {
    return WithLength(len, [&](auto l) -> EntryWord {
        if constexpr (l() == 0) {
            return w;
        } else {
            return f(l);
        }
    });
}

// The least of all rotations of the first len code units (w holds no more).
inline EntryWord LeastRotation(EntryWord w, int len) {
    return ByLength(len, w, [w](auto l) { return LeastRotationOf<decltype(l)::value>(w); });
}

// The least of all rotations of w and of its mirror image.
inline EntryWord LeastTurn(EntryWord w, int len) {
    return ByLength(len, w, [w](auto l) {
        constexpr int L = decltype(l)::value;
        return std::min(LeastRotationOf<L>(w), LeastRotationOf<L>(MirrorOf<L>(w)));
    });
}

// The least of w and of its first `turns` rotations by one (a rotation by t
// and by t + len are the same).
inline EntryWord LeastOfTurns(EntryWord w, int len, int turns) {
    if (len <= 0) return w;
    if (turns == len - 1) return LeastRotation(w, len);
    EntryWord best = w;
    EntryWord current = w;
    for (int t = 0; t < turns; ++t) {
        current = (current << kSymbolBits) |
                  ((current >> (64 - kSymbolBits)) << (64 - kSymbolBits * len));
        best = std::min(best, current);
    }
    return best;
}

// The code units of w that `counted` marks, in ascending order, every copy
// kept. `counted` lies within 16 ranks from base, which is its lowest rank,
// and spans width ranks.
inline EntryWord SortedUnits(EntryWord w, std::uint32_t counted, int base, int width) {
    // kOnesBefore[x]: a 1 in each of the first x groups.
    static constexpr auto kOnesBefore = [] {
        std::array<EntryWord, kMaxEntryLength + 1> t{};
        for (int x = 1; x <= kMaxEntryLength; ++x) {
            t[static_cast<std::size_t>(x)] =
                t[static_cast<std::size_t>(x - 1)] | (EntryWord{1} << (64 - kSymbolBits * x));
        }
        return t;
    }();
    // One 4-bit counter per rank from base (an entry has at most 12 code units).
    std::uint64_t count = 0;
    for (EntryWord rest = w; rest != 0; rest <<= kSymbolBits) {
        const int r = static_cast<int>(rest >> (64 - kSymbolBits));
        count += static_cast<std::uint64_t>((counted >> r) & 1) << (4 * ((r - base) & 15));
    }
    // Counter j of `ends`: how many code units have rank base + j or less;
    // the top one holds them all.
    const std::uint64_t ends = count * 0x1111111111111111ULL;
    const EntryWord all = kOnesBefore[static_cast<std::size_t>(ends >> 60)];
    // The code unit at position p is base plus the number of ranks whose
    // copies all come before p: each such rank adds 1 to every later position.
    EntryWord out = static_cast<EntryWord>(base) * all;
    for (int j = 0; j + 1 < width; ++j) out += all - kOnesBefore[(ends >> (4 * j)) & 15];
    return out;
}

// Each code unit replaced by the digit of its order of first appearance
// (digitRank: the rank of each digit); at most ten different ones.
// Len: the entry's length, when it is known beforehand (0: read off the entry).
template <int Len = 0>
EntryWord Masked(EntryWord w, const std::array<int, 10>& digitRank) {
    // The digit + 1 given to each rank so far, 4 bits per rank (0: not seen yet).
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint64_t seen = 0;
    EntryWord out = 0;
    int shift = 64 - kSymbolBits;
    EntryWord rest = w;
    for (int g = 0; Len == 0 ? rest != 0 : g < Len;
         ++g, rest <<= kSymbolBits, shift -= kSymbolBits) {
        const int r = static_cast<int>(rest >> (64 - kSymbolBits));
        const int at = 4 * (r & 15);
        const bool inHigh = r >= 16;
        std::uint64_t d = ((inHigh ? high : low) >> at) & 15;
        const bool fresh = d == 0;
        // Without branches: which code units are new differs from entry to entry.
        const std::uint64_t next = seen < 10 ? seen + 1 : 10;
        d = fresh ? next : d;
        seen = fresh ? next : seen;
        const std::uint64_t mark = (fresh ? d : 0) << at;
        low |= inHigh ? 0 : mark;
        high |= inHigh ? mark : 0;
        out |= static_cast<EntryWord>(digitRank[static_cast<std::size_t>(d - 1)]) << shift;
    }
    return out;
}

// Masked for an entry of Len code units when the digits have consecutive
// ranks from zeroRank, on the whole word at once: a code unit is a first
// appearance when no earlier one equals it; the digit of a first appearance
// is the number of first appearances before it (at most 9); every other code
// unit takes the digit of the first appearance it equals.
template <int Len>
EntryWord MaskedOf(EntryWord w, int zeroRank) {
    if constexpr (Len == 0) {
        return w;
    } else {
        constexpr EntryWord lanes = LeadingGroups(Len);
        constexpr EntryWord tops = lanes & kGroupTop;
        constexpr EntryWord ones = tops >> (kSymbolBits - 1);
        // The five bits of each group whose top bit is set.
        auto spread = [](EntryWord top) { return (top - (top >> (kSymbolBits - 1))) | top; };
        // equal[t]: the groups that equal the one t places before.
        std::array<EntryWord, (Len > 1 ? Len - 1 : 1)> equal{};
        EntryWord seenBefore = 0;
        [&]<int... T>(std::integer_sequence<int, T...>) {
            ((equal[T] = ~NonZeroGroups(w ^ (w >> (kSymbolBits * (T + 1)))) & tops,
              seenBefore |= equal[T]),
             ...);
        }
        (std::make_integer_sequence<int, Len - 1>{});
        const EntryWord first = tops & ~seenBefore;
        // How many first appearances up to each group (at most 12: no carries).
        EntryWord count = first >> (kSymbolBits - 1);
        count += count >> kSymbolBits;
        count += count >> (2 * kSymbolBits);
        count += count >> (4 * kSymbolBits);
        count += count >> (8 * kSymbolBits);
        count &= lanes;
        EntryWord digit = (count - ones) & spread(first);
        // Digits 10 and 11 become 9.
        const EntryWord high = (digit >> 3) & ((digit >> 1) | (digit >> 2)) & ones;
        digit -= high + (high & digit);
        EntryWord out = digit;
        [&]<int... T>(std::integer_sequence<int, T...>) {
            ((out |= (digit >> (kSymbolBits * (T + 1))) & spread(equal[T])), ...);
        }
        (std::make_integer_sequence<int, Len - 1>{});
        return out + static_cast<EntryWord>(zeroRank) * ones;
    }
}

// Calls f(w) when f takes the entry alone, else f(w, length) with the entry's
// length as a constant.
template <typename F>
decltype(auto) OnEntry(F& f, EntryWord w) {
    if constexpr (std::is_invocable_v<F&, EntryWord>) {
        return f(w);
    } else {
        return WithLength(EntryLength(w), [&](auto len) { return f(w, len); });
    }
}

// The ranks of the first Len code units, one bit each.
template <int Len>
std::uint32_t PresentOf(EntryWord w) {
    std::uint32_t p = 0;
    [&]<int... I>(std::integer_sequence<int, I...>) {
        ((p |= SymbolBit(static_cast<int>((w >> (64 - kSymbolBits * (I + 1))) & 0x1F))), ...);
    }
    (std::make_integer_sequence<int, Len>{});
    return p;
}

// No two neighbouring code units are equal among the first Len.
template <int Len>
bool NoSameNeighboursOf(EntryWord w) {
    if constexpr (Len < 2) {
        return true;
    } else {
        // Group i compares code unit i with code unit i + 1.
        const EntryWord differ = NonZeroGroups(w ^ (w << kSymbolBits));
        constexpr EntryWord needed = LeadingGroups(Len - 1) & kGroupTop;
        return (differ & needed) == needed;
    }
}

// Every code unit stands in one run: no run starts with a code unit that
// stood somewhere before the run just ended.
template <int Len>
bool SameTogetherOf(EntryWord w) {
    // Group i of w >> 5s holds code unit i - s (nothing for i < s).
    const EntryWord starts = NonZeroGroups(w ^ (w >> kSymbolBits));
    EntryWord seenBefore = 0;
    [&]<int... S>(std::integer_sequence<int, S...>) {
        ((seenBefore |= ~NonZeroGroups(w ^ (w >> (kSymbolBits * (S + 2))))), ...);
    }
    (std::make_integer_sequence<int, (Len > 2 ? Len - 2 : 0)>{});
    return (starts & seenBefore & LeadingGroups(Len) & ~LeadingGroups(2) & kGroupTop) == 0;
}

// The adjacent filter's test, SameTogetherOf with the entry's length.
struct SameTogether {
    template <typename Len>
    bool operator()(EntryWord w, Len) const {
        return SameTogetherOf<Len::value>(w);
    }
};

// No position where the entry holds the code unit of `letters` (the packed
// ranks of letter) among its first `letterno` code units.
inline bool MatchesNowhere(EntryWord w, EntryWord letters, int letterno) {
    const EntryWord same = ~NonZeroGroups(w ^ letters) & NonZeroGroups(w) & LeadingGroups(letterno);
    return same == 0;
}

// Whether every one of the m words has exactly Len code units. It runs
// before every block form, so it has builds of its own for wider registers.
template <int Len>
NARABIO_ENTRY_LOOP bool AllOfLength(const EntryWord* in, std::size_t m) {
    constexpr EntryWord outside = ~LeadingGroups(Len);
    constexpr EntryWord last = LeadingGroups(Len) & ~LeadingGroups(Len - 1);
    // Moved down one bit, the last group lies below the top bit, so taking 1
    // from it sets the top bit only when the group is empty: the loop has no
    // branch and no comparison, and the compiler does it a few words at a time.
    EntryWord stray = 0;
    EntryWord empty = 0;
    for (std::size_t i = 0; i < m; ++i) {
        stray |= in[i] & outside;
        empty |= ((in[i] & last) >> 1) - 1;
    }
    return stray == 0 && (Len == 0 || (empty >> 63) == 0);
}

// Rewrites the m (at most 64) words, all of Len code units, into out by
// work(w, length), the length given as a constant; true when some word
// changed. A loop without branches or calls.
template <int Len, typename Work>
NARABIO_WIDE_LOOP bool RewriteOfLength(const EntryWord* in, EntryWord* out, std::size_t m,
                                       Work& work) {
    EntryWord changed = 0;
    for (std::size_t j = 0; j < m; ++j) {
        out[j] = work(in[j], std::integral_constant<int, Len>{});
        changed |= out[j] ^ in[j];
    }
    return changed != 0;
}

// The same for words of different lengths, each with its own.
template <typename Work>
bool RewriteEach(const EntryWord* in, EntryWord* out, std::size_t m, Work& work) {
    EntryWord changed = 0;
    for (std::size_t j = 0; j < m; ++j) {
        out[j] = OnEntry(work, in[j]);
        changed |= out[j] ^ in[j];
    }
    return changed != 0;
}

// The loops of the parallel forms over one run of entries. Rewrites in[0..m)
// into out[0..m) by work(w, length); true when some entry changed. Each block
// of 64 is first tried with the length of its first entry.
template <typename Work>
bool RewriteAll(const EntryWord* in, EntryWord* out, std::size_t m, Work& work) {
    // Work that takes the entry alone has nothing to gain from the length.
    if constexpr (std::is_invocable_v<Work&, EntryWord>) {
        return RewriteEach(in, out, m, work);
    } else {
        bool changed = false;
        for (std::size_t i = 0; i < m; i += 64) {
            const std::size_t k = std::min<std::size_t>(m - i, 64);
            changed |= WithLength(EntryLength(in[i]), [&](auto l) {
                if (!AllOfLength<l()>(in + i, k)) return RewriteEach(in + i, out + i, k, work);
                return RewriteOfLength<l()>(in + i, out + i, k, work);
            });
        }
        return changed;
    }
}

// Bit j set for each of the m (at most 64) words, all of Len code units,
// that passes test(w, length), the length given as a constant. A loop without
// branches or calls.
template <int Len, typename Test>
NARABIO_ENTRY_LOOP std::uint64_t PassingOfLength(const EntryWord* in, std::size_t m, Test& test) {
    std::uint8_t ok[64];
    for (std::size_t j = 0; j < m; ++j) ok[j] = test(in[j], std::integral_constant<int, Len>{});
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < m; ++j) bits |= std::uint64_t{ok[j]} << j;
    return bits;
}

// The same for words of different lengths, each with its own.
template <typename Test>
std::uint64_t PassingEach(const EntryWord* in, std::size_t m, Test& test) {
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const bool ok = OnEntry(test, in[j]);
        bits |= std::uint64_t{ok} << j;
    }
    return bits;
}

// Sets bit i % 64 of passed[i / 64] for each entry in[i] that passes
// test(w, length) (m a multiple of 64 except at the end of the list); returns
// how many passed. Lists mostly hold entries of one length, so each block of
// 64 is first tried with the length of its first entry.
template <typename Test>
std::size_t MarkPassing(const EntryWord* in, std::size_t m, std::uint64_t* passed, Test& test) {
    std::size_t count = 0;
    if constexpr (std::is_invocable_v<Test&, EntryWord>) {
        for (std::size_t i = 0; i < m; i += 64) {
            passed[i / 64] = PassingEach(in + i, std::min<std::size_t>(m - i, 64), test);
            count += CountBits(passed[i / 64]);
        }
    } else {
        for (std::size_t i = 0; i < m; i += 64) {
            const std::size_t k = std::min<std::size_t>(m - i, 64);
            const std::uint64_t bits = WithLength(EntryLength(in[i]), [&](auto l) {
                if (!AllOfLength<l()>(in + i, k)) return PassingEach(in + i, k, test);
                return PassingOfLength<l()>(in + i, k, test);
            });
            passed[i / 64] = bits;
            count += CountBits(bits);
        }
    }
    return count;
}

}  // namespace narabio::kernels
