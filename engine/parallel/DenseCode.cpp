// The dense numberings of a list's entries.

#include "engine/parallel/DenseCode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/EntryKernels.h"

namespace narabio::parallel_passes {

namespace {

constexpr int kMaxCodeBits = 31;
constexpr int kMaxBucketBits = 13;

// One bit at the bottom of each of the first `lanes` lanes of `width` bits.
constexpr std::uint64_t LaneOnes(int lanes, int width) {
    std::uint64_t m = 0;
    for (int i = 0; i < lanes && i * width < 64; ++i) m |= std::uint64_t{1} << (i * width);
    return m;
}

// Four digits of 5 bits, the first highest, as one number in base `base`
// (base2 = base * base): two lanes of two digits, then one number below base^4.
inline std::uint32_t FourDigits(std::uint32_t g, std::uint32_t base, std::uint32_t base2) {
    const std::uint32_t p = (g & 0x7C1Fu) + ((g >> 5) & 0x7C1Fu) * base;
    return (p & 0x3FFu) + (p >> 10) * base2;
}

}  // namespace

std::optional<DenseCode> SampledCode(const EntryWord* in, std::size_t n) {
    const int len = EntryLength(in[0]);
    if (len == 0) return std::nullopt;
    std::array<int, kMaxEntryLength> low;
    std::array<int, kMaxEntryLength> high;
    low.fill(31);
    high.fill(0);
    // Over the sampled entries, the most by which the first code unit exceeds
    // the least of the later ones up to each position (positive where a later
    // one is lower).
    std::array<int, kMaxEntryLength> above;
    above.fill(-32);
    constexpr std::size_t kSamples = 4096;
    for (std::size_t s = 0; s < kSamples; ++s) {
        const EntryWord w = in[s * (n - 1) / (kSamples - 1)];
        if (EntryLength(w) != len) return std::nullopt;
        int least = 31;
        for (int pos = 0; pos < len; ++pos) {
            const std::size_t p = static_cast<std::size_t>(pos);
            const int symbol = EntrySymbol(w, pos);
            low[p] = std::min(low[p], symbol);
            high[p] = std::max(high[p], symbol);
            if (pos > 0) least = std::min(least, symbol);
            above[p] = std::max(above[p], EntrySymbol(w, 0) - least);
        }
    }
    DenseCode c;
    c.len = len;
    while (c.len > 1 &&
           low[static_cast<std::size_t>(c.len - 1)] == high[static_cast<std::size_t>(c.len - 1)]) {
        --c.len;
    }
    c.low = *std::min_element(low.begin(), low.begin() + c.len);
    c.high = *std::max_element(high.begin(), high.begin() + c.len);
    c.span = static_cast<std::uint32_t>(c.high - c.low + 1);
    std::uint64_t domain = 1;
    for (int i = 0; i < c.len; ++i) {
        domain *= c.span;
        if (domain > (std::uint64_t{1} << kMaxCodeBits)) return std::nullopt;
    }
    c.domain = domain;
    c.bits = static_cast<int>(std::bit_width(domain - 1));
    c.leastFirst =
        c.len > 1 && above[static_cast<std::size_t>(c.len - 1)] <= 0 && c.span <= kLeastSpan;
    if (c.leastFirst) {
        // Entries whose first code unit is t above the lowest have span - t
        // choices for each later code unit: (span - t)^(len - 1) numbers, after
        // those of the lower first code units.
        std::uint64_t offset = 0;
        for (std::uint32_t t = 0; t < c.span; ++t) {
            c.leastOffset[t] = static_cast<std::uint32_t>(offset);
            std::uint64_t count = 1;
            for (int i = 1; i < c.len; ++i) count *= c.span - t;
            offset += count;
        }
        c.leastDomain = offset;
    }
    // Numbers within a bucket of at most 15 bits, which fit 2 bytes with the
    // mark of a first occurrence, unless that takes more than 8,192 buckets;
    // at least 1,024 buckets where the numbers allow, for an even spread.
    c.localBits = c.bits - std::min({c.bits, kMaxBucketBits, std::max(10, c.bits - 15)});
    c.shiftDown = 64 - kSymbolBits * c.len;
    c.tailMask = ~kernels::LeadingGroups(c.len);
    c.tail = in[0] & c.tailMask;
    c.units = LaneOnes(c.len, kSymbolBits);
    c.evenOnes = LaneOnes((c.len + 1) / 2, 2 * kSymbolBits);
    c.oddOnes = LaneOnes(c.len / 2, 2 * kSymbolBits);
    return c;
}

namespace {

// Number for entries of up to eight numbered code units, or, kWide, up to
// twelve.
template <bool kCheck, bool kScramble, bool kWide>
NARABIO_WIDE_LOOP std::uint64_t NumberOf(const DenseCode& c, const EntryWord* in, std::size_t m,
                                         std::uint32_t* number) {
    constexpr std::uint32_t kMul = 0x9E3779B1u;
    // Copies, so that the stores below cannot be taken to change them.
    const int shiftDown = c.shiftDown;
    const std::uint32_t mask = static_cast<std::uint32_t>((std::uint64_t{1} << c.bits) - 1);
    const auto last = static_cast<std::uint32_t>(c.domain - 1);
    const std::uint64_t lows = static_cast<std::uint64_t>(c.low) * c.units;
    const std::uint32_t span = c.span;
    const std::uint32_t span2 = span * span;
    const std::uint32_t span4 = span2 * span2;
    const EntryWord tailMask = c.tailMask;
    const EntryWord tail = c.tail;
    const std::uint64_t evenLanes = 0x1F * c.evenOnes;
    const std::uint64_t oddLanes = 0x1F * c.oddOnes;
    const std::uint64_t evenTop = c.evenOnes << kSymbolBits;
    const std::uint64_t oddTop = c.oddOnes << kSymbolBits;
    const std::uint64_t evenGe = static_cast<std::uint64_t>(32 - c.low) * c.evenOnes;
    const std::uint64_t evenGt = static_cast<std::uint64_t>(31 - c.high) * c.evenOnes;
    const std::uint64_t oddGe = static_cast<std::uint64_t>(32 - c.low) * c.oddOnes;
    const std::uint64_t oddGt = static_cast<std::uint64_t>(31 - c.high) * c.oddOnes;
    auto four = [span, span2](std::uint32_t g) { return FourDigits(g, span, span2); };
    std::uint64_t bad = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const EntryWord w = in[j];
        // The code units at the bottom, the last one lowest, 5 bits each.
        const std::uint64_t a = w >> shiftDown;
        if constexpr (kCheck) {
            // Each code unit within [low, high], tested in lanes of 10 bits
            // so that the sums do not run into the next code unit.
            const std::uint64_t even = a & evenLanes;
            const std::uint64_t odd = (a >> kSymbolBits) & oddLanes;
            bad |= ((w & tailMask) ^ tail) | ((~(even + evenGe) | (even + evenGt)) & evenTop) |
                   ((~(odd + oddGe) | (odd + oddGt)) & oddTop);
        }
        // The digits, four at a time, put together.
        const std::uint64_t d = a - lows;
        const std::uint32_t mid4 = four(static_cast<std::uint32_t>(d >> 20) & 0xFFFFFu);
        const std::uint32_t low4 = four(static_cast<std::uint32_t>(d) & 0xFFFFFu);
        std::uint32_t value = mid4 * span4 + low4;
        if constexpr (kWide) value += four(static_cast<std::uint32_t>(d >> 40)) * span4 * span4;
        // Unscrambled, a word that does not fit still gets a number below the
        // domain's end.
        number[j] = kScramble ? (value * kMul) & mask : std::min(value, last);
    }
    return bad;
}

// NumberLeast for entries of up to eight numbered code units (two groups of
// four), or, kWide, up to twelve.
template <bool kCheck, bool kWide>
NARABIO_WIDE_LOOP std::uint64_t NumberLeastOf(const DenseCode& c, const EntryWord* in,
                                              std::size_t m, std::uint32_t* number) {
    const int shiftDown = c.shiftDown;
    const int firstShift = kSymbolBits * (c.len - 1);
    // A 1 at the bottom of each numbered code unit of the four in each group
    // of 20 bits, from the last code unit up.
    auto onesOf = [&c](int group) {
        std::uint32_t ones = 0;
        for (int u = 0; u < 4; ++u) {
            if (4 * group + u < c.len) ones |= 1u << (kSymbolBits * u);
        }
        return ones;
    };
    const std::uint32_t onesLow = onesOf(0);
    const std::uint32_t onesMid = onesOf(1);
    const std::uint32_t onesHigh = onesOf(2);
    // The top bit of the lane of 10 bits of each such code unit: the even
    // ones (0 and 2 of the group) and the odd ones.
    auto evenTops = [](std::uint32_t ones) { return (ones & 0x401u) << 5; };
    auto oddTops = [](std::uint32_t ones) { return ((ones >> 5) & 0x401u) << 5; };
    const std::uint32_t evenLow = evenTops(onesLow);
    const std::uint32_t oddLow = oddTops(onesLow);
    const std::uint32_t evenMid = evenTops(onesMid);
    const std::uint32_t oddMid = oddTops(onesMid);
    const std::uint32_t evenHigh = evenTops(onesHigh);
    const std::uint32_t oddHigh = oddTops(onesHigh);
    const std::uint32_t aboveHigh = (31 - static_cast<std::uint32_t>(c.high)) * 0x401u;
    const auto low = static_cast<std::uint32_t>(c.low);
    const auto top = static_cast<std::uint32_t>(c.high) + 1;
    const std::uint32_t span = c.span;
    const EntryWord tailMask = c.tailMask;
    const EntryWord tail = c.tail;
    alignas(64) std::array<std::uint32_t, kBlock> firsts;
    // What the checks found, over all the words: the tail's differences, and
    // for each half of each group of code units the lanes that fell outside
    // (kept apart, so that each is masked to the group's code units once, at
    // the end), and whether a first code unit fell outside the span.
    std::uint64_t tails = 0;
    std::array<std::uint32_t, 6> outside{};
    std::uint32_t firstOutside = 0;
    for (std::size_t j = 0; j < m; ++j) {
        const EntryWord w = in[j];
        // The code units at the bottom, the last one lowest, 5 bits each, in
        // groups of four.
        const std::uint64_t a = w >> shiftDown;
        const auto groupLow = static_cast<std::uint32_t>(a) & 0xFFFFFu;
        const auto groupMid = static_cast<std::uint32_t>(a >> 20) & 0xFFFFFu;
        const auto groupHigh = kWide ? static_cast<std::uint32_t>(a >> 40) : 0u;
        const auto f = static_cast<std::uint32_t>(a >> firstShift) & 0x1F;
        if constexpr (kCheck) {
            // Each code unit within [f, high], in lanes of 10 bits: plus
            // 32 - f a lane reaches 32 unless its code unit is below f; plus
            // 31 - high it stays below 32 unless its code unit is above high.
            const std::uint32_t fromF = (32 - f) * 0x401u;
            auto out = [fromF, aboveHigh](std::uint32_t lanes) {
                return ~(lanes + fromF) | (lanes + aboveHigh);
            };
            tails |= (w & tailMask) ^ tail;
            outside[0] |= out(groupLow & 0x7C1Fu);
            outside[1] |= out((groupLow >> 5) & 0x7C1Fu);
            outside[2] |= out(groupMid & 0x7C1Fu);
            outside[3] |= out((groupMid >> 5) & 0x7C1Fu);
            if constexpr (kWide) {
                outside[4] |= out(groupHigh & 0x7C1Fu);
                outside[5] |= out((groupHigh >> 5) & 0x7C1Fu);
            }
            firstOutside |= static_cast<std::uint32_t>(f - low >= span);
        }
        // The digits four at a time, as in Number, in base high + 1 - f.
        const std::uint32_t base = top - f;
        const std::uint32_t base2 = base * base;
        const std::uint32_t base4 = base2 * base2;
        auto four = [base, base2](std::uint32_t g) { return FourDigits(g, base, base2); };
        const std::uint32_t mid4 = four(groupMid - f * onesMid);
        const std::uint32_t low4 = four(groupLow - f * onesLow);
        if constexpr (kWide) {
            const std::uint32_t high4 = four(groupHigh - f * onesHigh);
            number[j] = (high4 * base4 + mid4) * base4 + low4;
        } else {
            number[j] = mid4 * base4 + low4;
        }
        firsts[j] = (f - low) % kLeastSpan;
    }
    // The offsets, in a loop of their own: looked up in a register of 16
    // where the compiler allows, which the loop above would do one by one.
    const auto last = static_cast<std::uint32_t>(c.leastDomain - 1);
    std::size_t j = 0;
#if defined(__GNUC__) && !defined(__clang__)
    using Lanes = std::uint32_t __attribute__((vector_size(4 * kLeastSpan)));
    Lanes offsets;
    std::memcpy(&offsets, c.leastOffset.data(), sizeof offsets);
    const Lanes ends = Lanes{} + last;
    for (; j + kLeastSpan <= m; j += kLeastSpan) {
        Lanes f;
        Lanes v;
        std::memcpy(&f, firsts.data() + j, sizeof f);
        std::memcpy(&v, number + j, sizeof v);
        v += __builtin_shuffle(offsets, f);
        v = v < ends ? v : ends;
        std::memcpy(number + j, &v, sizeof v);
    }
#endif
    for (; j < m; ++j) number[j] = std::min(c.leastOffset[firsts[j]] + number[j], last);
    const std::uint32_t units = (outside[0] & evenLow) | (outside[1] & oddLow) |
                                (outside[2] & evenMid) | (outside[3] & oddMid) |
                                (outside[4] & evenHigh) | (outside[5] & oddHigh);
    return tails | units | firstOutside;
}

}  // namespace

template <bool kCheck, bool kScramble>
std::uint64_t Number(const DenseCode& c, const EntryWord* in, std::size_t m,
                     std::uint32_t* number) {
    return c.len > 8 ? NumberOf<kCheck, kScramble, true>(c, in, m, number)
                     : NumberOf<kCheck, kScramble, false>(c, in, m, number);
}

template <bool kCheck>
std::uint64_t NumberLeast(const DenseCode& c, const EntryWord* in, std::size_t m,
                          std::uint32_t* number) {
    return c.len > 8 ? NumberLeastOf<kCheck, true>(c, in, m, number)
                     : NumberLeastOf<kCheck, false>(c, in, m, number);
}

template std::uint64_t Number<true, true>(const DenseCode&, const EntryWord*, std::size_t,
                                          std::uint32_t*);
template std::uint64_t Number<false, true>(const DenseCode&, const EntryWord*, std::size_t,
                                           std::uint32_t*);
template std::uint64_t Number<true, false>(const DenseCode&, const EntryWord*, std::size_t,
                                           std::uint32_t*);
template std::uint64_t Number<false, false>(const DenseCode&, const EntryWord*, std::size_t,
                                            std::uint32_t*);
template std::uint64_t NumberLeast<true>(const DenseCode&, const EntryWord*, std::size_t,
                                         std::uint32_t*);
template std::uint64_t NumberLeast<false>(const DenseCode&, const EntryWord*, std::size_t,
                                          std::uint32_t*);

}  // namespace narabio::parallel_passes
