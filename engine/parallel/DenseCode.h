#pragma once

// Dense numbering of the entries of a list whose entries all have one length
// and ranks from a narrow span, as every generated list and its rewrites have:
// the ranks less the lowest one are the digits of a number below span^length
// (10^8 for eight of ten letters). Where each entry's first code unit is its
// least (circular and necklace lists), the entries can also be numbered more
// tightly, least-first (below 18,080,425 for eight of ten letters).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/EntryList.h"

namespace narabio::parallel_passes {

// The widest span of ranks numbered least-first: the offsets fit one register.
inline constexpr std::uint32_t kLeastSpan = 16;
// Entries numbered at a time.
inline constexpr std::size_t kBlock = 256;

struct DenseCode {
    int len = 0;  // code units numbered: those before the fixed tail
    int low = 0;
    int high = 0;
    std::uint64_t domain = 0;  // numbers lie below domain
    int bits = 0;              // and below 2^bits
    int localBits = 0;         // bits of the number within a bucket
    int shiftDown = 0;         // 64 - 5 len: the numbered code units moved down to the bottom
    EntryWord tailMask = 0;
    EntryWord tail = 0;       // what every entry holds after the numbered code units
    std::uint64_t units = 0;  // 1 at the bottom of each numbered code unit's group
    std::uint64_t evenOnes = 0;
    std::uint64_t oddOnes = 0;
    std::uint32_t span = 0;
    // Every sampled entry's first numbered code unit is its least, as in
    // circular and necklace lists: such entries can be numbered below a far
    // lower end (leastDomain), offset by the first code unit.
    bool leastFirst = false;
    std::uint64_t leastDomain = 0;
    std::array<std::uint32_t, kLeastSpan> leastOffset{};  // for each first code unit

    int bucketBits() const { return bits - localBits; }
    std::size_t buckets() const { return std::size_t{1} << bucketBits(); }
};

// The numbering for a list like its sampled entries; nullopt when their
// lengths differ or the numbers would not fit. Code units that are the same
// in every sampled entry at the end (the "-" of circular and necklace
// entries) are not numbered, only checked.
std::optional<DenseCode> SampledCode(const EntryWord* in, std::size_t n);

// Each of the m words' number, with kScramble scrambled (a multiplication, one
// to one on numbers below 2^bits) so that the top bits choose the bucket. With
// kCheck, returns non-zero when some word does not fit the numbering.
template <bool kCheck, bool kScramble = true>
std::uint64_t Number(const DenseCode& c, const EntryWord* in, std::size_t m, std::uint32_t* number);

// Each of the m words' number in the least-first numbering, for m <= kBlock:
// the offset of the first code unit f, then the code units less f as digits
// in base high + 1 - f (the first of them is 0). With kCheck, returns non-zero
// when some word does not fit; such a word still gets a number below the
// domain's end.
template <bool kCheck>
std::uint64_t NumberLeast(const DenseCode& c, const EntryWord* in, std::size_t m,
                          std::uint32_t* number);

// The numbers of the bit sets over all numbers: least-first (kLeast) or plain.
template <bool kCheck, bool kLeast>
std::uint64_t SetNumbers(const DenseCode& c, const EntryWord* in, std::size_t m,
                         std::uint32_t* number) {
    if constexpr (kLeast) {
        return NumberLeast<kCheck>(c, in, m, number);
    } else {
        return Number<kCheck, false>(c, in, m, number);
    }
}

}  // namespace narabio::parallel_passes
