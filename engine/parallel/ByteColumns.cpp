// The column form of the adjacent filter's test. With AVX2 a register holds
// one place of 32 entries, so a block of 64 entries costs half or less of
// testing each word on its own; elsewhere each word is tested.

#include "engine/parallel/ByteColumns.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NARABIO_BYTE_COLUMNS 1
#include <immintrin.h>
#endif

namespace narabio::kernels {

namespace {

std::uint64_t SameTogetherEach(const EntryWord* in, int len) {
    const SameTogether test;
    return WithLength(len, [&](auto l) { return PassingOfLength<l()>(in, 64, test); });
}

#if defined(NARABIO_BYTE_COLUMNS)

#define NARABIO_AVX2 __attribute__((target("avx2")))

// Places 0 to 7 of the two words in a 128-bit lane, as 16 bytes: place p of
// the low word and of the high word side by side, at bytes 2p and 2p + 1.
// `first` picks, for each place, the two neighbouring bytes of the low word
// that hold its rank into 16-bit lane p; `lift` moves each rank to the top
// five bits of its lane.
NARABIO_AVX2 inline __m256i PlacePairs(__m256i words, __m256i first, __m256i lift) {
    const __m256i second = _mm256_add_epi8(first, _mm256_set1_epi8(8));
    // Bytes p and 8 + p side by side.
    const __m256i pairs = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,  //
                                           0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    const __m256i a =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_shuffle_epi8(words, first), lift), 11);
    const __m256i b =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_shuffle_epi8(words, second), lift), 11);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(a, b), pairs);
}

// An 8 x 8 transposition of 16-bit lanes, within each 128-bit lane: lane i
// of column[p] is lane p of q[i].
NARABIO_AVX2 inline void Transpose(const __m256i q[8], __m256i column[8]) {
    __m256i t[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm256_unpacklo_epi16(q[2 * i], q[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_epi16(q[2 * i], q[2 * i + 1]);
    }
    __m256i u[8];
    for (int h = 0; h < 2; ++h) {
        u[4 * h + 0] = _mm256_unpacklo_epi32(t[4 * h + 0], t[4 * h + 2]);
        u[4 * h + 1] = _mm256_unpackhi_epi32(t[4 * h + 0], t[4 * h + 2]);
        u[4 * h + 2] = _mm256_unpacklo_epi32(t[4 * h + 1], t[4 * h + 3]);
        u[4 * h + 3] = _mm256_unpackhi_epi32(t[4 * h + 1], t[4 * h + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        column[2 * i] = _mm256_unpacklo_epi64(u[i], u[i + 4]);
        column[2 * i + 1] = _mm256_unpackhi_epi64(u[i], u[i + 4]);
    }
}

// The 32 words at in, of at most Len code units, as columns: byte j of
// column[p] is the rank at place p of in[j], for p below Len (below 8 or
// below 16).
template <int Len>
NARABIO_AVX2 inline void Columns32(const EntryWord* in, __m256i column[16]) {
    // The rank of place p lies within bytes 7 - (5p + 4) / 8 and the one
    // below it, starting at bit 11, 6, 9, 4, 7, 10, 5, 8 of those two:
    // multiplying by 2^(11 - start) moves it to the top. Places 8 to 11 are
    // places 0 to 3 five bytes lower.
    const __m256i first = _mm256_setr_epi8(6, 7, 6, 7, 5, 6, 5, 6, 4, 5, 3, 4, 3, 4, 2, 3,  //
                                           6, 7, 6, 7, 5, 6, 5, 6, 4, 5, 3, 4, 3, 4, 2, 3);
    const __m256i firstFar = _mm256_sub_epi8(first, _mm256_set1_epi8(5));
    const __m256i lift = _mm256_setr_epi16(1, 32, 4, 128, 16, 2, 64, 8,  //
                                           1, 32, 4, 128, 16, 2, 64, 8);
    // Register i holds words 2i and 2i + 1 in its low lane and 16 + 2i and
    // 17 + 2i in its high lane; after the transposition, column byte j then
    // belongs to word j.
    __m256i q[8];
    __m256i far[8];
    for (int i = 0; i < 8; ++i) {
        const __m256i words = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 16 + 2 * i),
                                                  reinterpret_cast<const __m128i*>(in + 2 * i));
        q[i] = PlacePairs(words, first, lift);
        // Only places 8 to 11 of these are used: the lanes of places 12 to
        // 15 hold whatever they pick.
        if constexpr (Len > 8) far[i] = PlacePairs(words, firstFar, lift);
    }
    Transpose(q, column);
    if constexpr (Len > 8) Transpose(far, column + 8);
}

// Bit j set when in[j] (of Len code units) has every code unit in one run:
// no place starts a new run with a rank seen before the run just ended.
template <int Len>
NARABIO_AVX2 std::uint32_t SameTogether32(const EntryWord* in) {
    __m256i column[16];
    Columns32<Len>(in, column);
    __m256i broken = _mm256_setzero_si256();
    for (int p = 2; p < Len; ++p) {
        __m256i seen = _mm256_cmpeq_epi8(column[0], column[p]);
        for (int q = 1; q < p - 1; ++q)
            seen = _mm256_or_si256(seen, _mm256_cmpeq_epi8(column[q], column[p]));
        const __m256i continues = _mm256_cmpeq_epi8(column[p - 1], column[p]);
        broken = _mm256_or_si256(broken, _mm256_andnot_si256(continues, seen));
    }
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(broken));
}

template <int Len>
NARABIO_AVX2 std::uint64_t SameTogether64(const EntryWord* in) {
    return SameTogether32<Len>(in) | std::uint64_t{SameTogether32<Len>(in + 32)} << 32;
}

bool HaveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

#endif

}  // namespace

std::uint64_t SameTogetherColumns(const EntryWord* in, int len) {
#if defined(NARABIO_BYTE_COLUMNS)
    if (HaveAvx2()) {
        return WithLength(len, [&](auto l) {
            if constexpr (l() >= 3) {
                return SameTogether64<l()>(in);
            } else {
                return SameTogetherEach(in, len);
            }
        });
    }
#endif
    return SameTogetherEach(in, len);
}

}  // namespace narabio::kernels
