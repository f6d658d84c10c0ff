// The primitives on one packed entry, each against a table of rank lists:
// pack, rotate, append, truncate, reverse and the symbol bits.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EntryKernels.h"

namespace narabio::testing {
namespace {

using Ranks = std::vector<int>;

// The ranks of a word, read back one position at a time.
Ranks RanksOf(EntryWord w) {
    Ranks r;
    for (int pos = 0; pos < EntryLength(w); ++pos) r.push_back(EntrySymbol(w, pos));
    return r;
}

EntryWord Word(const Ranks& r) { return kernels::Pack(r.data(), static_cast<int>(r.size())); }

const Ranks kTwelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 31};

TEST(EntryWord, PackPutsRanksLeftAlignedAndStopsAtTwelve) {
    struct Case {
        Ranks ranks;
        int len;
        Ranks expected;
    };
    // clang-format off
    const Case cases[] = {
        {{},                                        0,  {}},
        {{3, 1, 2},                                 3,  {3, 1, 2}},
        {{3, 1, 2},                                 2,  {3, 1}},
        {{31},                                      1,  {31}},
        {kTwelve,                                   12, kTwelve},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 31, 5}, 13, kTwelve},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(RanksOf(kernels::Pack(c.ranks.data(), c.len)), c.expected) << "len " << c.len;
    }
    EXPECT_EQ(kernels::Pack(nullptr, 0), EntryWord{0});
    EXPECT_EQ(Word({1}), EntryWord{1} << 59) << "the first rank in bits 63..59";
    EXPECT_EQ(Word(kTwelve) & 0xF, EntryWord{0}) << "the lowest four bits stay clear";
}

TEST(EntryWord, LengthAndSymbolReadBackThePositions) {
    EXPECT_EQ(EntryLength(0), 0);
    EXPECT_EQ(EntryLength(Word({1})), 1);
    EXPECT_EQ(EntryLength(Word({31, 1})), 2);
    EXPECT_EQ(EntryLength(Word(kTwelve)), 12);
    EXPECT_EQ(EntrySymbol(Word({4, 9}), 1), 9);
    EXPECT_EQ(EntrySymbol(Word({4, 9}), 2), 0) << "past the end";
}

TEST(EntryWord, TruncateKeepsTheFirstSymbols) {
    struct Case {
        Ranks ranks;
        int len;
        Ranks expected;
    };
    // clang-format off
    const Case cases[] = {
        {{1, 2, 3, 4}, 2,  {1, 2}},
        {{1, 2, 3, 4}, 4,  {1, 2, 3, 4}},
        {{1, 2, 3, 4}, 6,  {1, 2, 3, 4}},
        {{1, 2, 3, 4}, 0,  {}},
        {{1, 2, 3, 4}, -1, {}},
        {kTwelve,      11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {kTwelve,      12, kTwelve},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(RanksOf(kernels::Truncate(Word(c.ranks), c.len)), c.expected) << "len " << c.len;
    }
}

TEST(EntryWord, RotatedTurnsTheFirstSymbolsLeft) {
    struct Case {
        Ranks ranks;
        int turns;
        Ranks expected;
    };
    // clang-format off
    const Case cases[] = {
        {{1, 2},       1,  {2, 1}},
        {{1, 2, 3, 4}, 1,  {2, 3, 4, 1}},
        {{1, 2, 3, 4}, 3,  {4, 1, 2, 3}},
        {{5, 5, 7},    2,  {7, 5, 5}},
        {kTwelve,      11, {31, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {kTwelve,      1,  {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 31, 1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const EntryWord w = Word(c.ranks);
        const EntryWord turned = kernels::ByLength(EntryLength(w), w, [&](auto l) {
            return kernels::Rotated<decltype(l)::value>(w, c.turns);
        });
        EXPECT_EQ(RanksOf(turned), c.expected) << "turns " << c.turns;
    }
}

TEST(EntryWord, MirrorOfReversesTheSymbols) {
    struct Case {
        Ranks ranks;
        Ranks expected;
    };
    // clang-format off
    const Case cases[] = {
        {{1},          {1}},
        {{1, 2},       {2, 1}},
        {{3, 1, 2},    {2, 1, 3}},
        {{4, 4, 9, 4}, {4, 9, 4, 4}},
        {kTwelve,      {31, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const EntryWord w = Word(c.ranks);
        const EntryWord mirrored = kernels::ByLength(
            EntryLength(w), w, [&](auto l) { return kernels::MirrorOf<decltype(l)::value>(w); });
        EXPECT_EQ(RanksOf(mirrored), c.expected);
    }
}

TEST(EntryWord, WithLastAppendsUnlessFull) {
    struct Case {
        Ranks ranks;
        int rank;
        Ranks expected;
    };
    // clang-format off
    const Case cases[] = {
        {{},                                 7,  {7}},
        {{1, 2},                             7,  {1, 2, 7}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 31, kTwelve},
        {kTwelve,                            7,  kTwelve},
    };
    // clang-format on
    for (const Case& c : cases) {
        const EntryWord w = Word(c.ranks);
        EXPECT_EQ(RanksOf(kernels::WithLast(w, EntryLength(w), c.rank)), c.expected);
    }
}

TEST(EntryWord, SymbolBitsOfTheRanksHeld) {
    struct Case {
        Ranks ranks;
        std::uint32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {{},        0},
        {{1},       0x2},
        {{3, 1, 3}, 0xA},
        {{31},      0x80000000u},
        {kTwelve,   0x80000FFEu},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(kernels::Present(Word(c.ranks)), c.expected);
    EXPECT_EQ(kernels::SymbolBit(0), 1u);
    EXPECT_EQ(kernels::SymbolBit(31), 0x80000000u);
}

// The filters' tests written out plainly on the ranks, to check the word
// kernels and the block loop against.
bool PlainSameTogether(const Ranks& r) {
    for (std::size_t i = 1; i < r.size(); ++i) {
        if (r[i] != r[i - 1] && std::find(r.begin(), r.begin() + i - 1, r[i]) != r.begin() + i - 1)
            return false;
    }
    return true;
}
bool PlainNoSameNeighbours(const Ranks& r) {
    return std::adjacent_find(r.begin(), r.end()) == r.end();
}
bool PlainHoldsRanks(const Ranks& r, std::uint32_t required) {
    std::uint32_t p = 0;
    for (int x : r) p |= kernels::SymbolBit(x);
    return (p & required) == required;
}

// Words of one length in most blocks of 64, and blocks that break the
// pattern: mixed lengths, one odd word at the end of a block, empty words,
// and a short last block; ranks from 1 to highestRank.
std::vector<EntryWord> MarkingWords(int highestRank = 3, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::vector<EntryWord> words;
    auto add = [&](int len) {
        Ranks r;
        for (int i = 0; i < len; ++i)
            r.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(highestRank)));
        words.push_back(Word(r));
    };
    for (int len = 0; len <= kMaxEntryLength; ++len) {
        for (int i = 0; i < 64; ++i) add(len);
    }
    for (int i = 0; i < 64; ++i) add(static_cast<int>(random() % 13));
    for (int i = 0; i < 63; ++i) add(5);
    add(6);
    for (int i = 0; i < 63; ++i) add(4);
    add(0);
    // Blocks whose words share all but their last few code units, as the
    // blocks of a generated list do; the shared ones may fail on their own.
    auto rank = [&] { return 1 + static_cast<int>(random() % static_cast<unsigned>(highestRank)); };
    for (int len = 1; len <= kMaxEntryLength; ++len) {
        for (int tail = 0; tail <= std::min(len, 5); ++tail) {
            Ranks shared;
            for (int i = 0; i < len - tail; ++i) shared.push_back(rank());
            for (int j = 0; j < 64; ++j) {
                Ranks r = shared;
                for (int i = 0; i < tail; ++i) r.push_back(rank());
                words.push_back(Word(r));
            }
        }
    }
    // Such blocks with one word a code unit longer or shorter than the rest.
    for (int len = 2; len <= kMaxEntryLength - 1; ++len) {
        for (const int change : {1, -1}) {
            Ranks shared;
            for (int i = 0; i < len - 2; ++i) shared.push_back(rank());
            for (int j = 0; j < 64; ++j) {
                Ranks r = shared;
                for (int i = 0; i < 2; ++i) r.push_back(rank());
                // Longer: a code unit from earlier in the word, so that it may fail.
                if (j == 40 && change > 0) r.push_back(r.front());
                if (j == 40 && change < 0) r.pop_back();
                words.push_back(Word(r));
            }
        }
    }
    for (int i = 0; i < 37; ++i) add(8);
    return words;
}

// A block is taken as one of the length of its first word only when every
// word has that length: ranks up to 31 reach the top bit of the word, and
// the odd word may be anywhere in the block.
TEST(EntryWord, AllOfLengthTellsBlocksOfOneLength) {
    struct Case {
        Ranks first;
        Ranks odd;  // put once among 63 copies of first
        bool expected;
    };
    // clang-format off
    const Case cases[] = {
        {{31},       {16},          true},
        {{31},       {},            false},
        {{1},        {1, 1},        false},
        {{2, 31},    {31, 2},       true},
        {{2, 31},    {2},           false},
        {{2, 31},    {2, 31, 1},    false},
        {kTwelve,    {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31}, true},
        {kTwelve,    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{63}}) {
            std::vector<EntryWord> block(64, Word(c.first));
            block[at] = Word(c.odd);
            const bool all = kernels::WithLength(static_cast<int>(c.first.size()), [&](auto l) {
                return kernels::AllOfLength<l()>(block.data(), block.size());
            });
            EXPECT_EQ(all, c.expected) << ::testing::PrintToString(c.first) << " with "
                                       << ::testing::PrintToString(c.odd) << " at " << at;
        }
    }
}

// The filters' tests on every block form against the plain ones: few ranks,
// so that many entries pass and many fail, and ranks up to 31, which use
// every bit of each code unit's group.
TEST(EntryWord, MarkPassingAgreesWithThePlainTestsOnEveryBlock) {
    for (const int highestRank : {3, 5, 31}) {
        const std::vector<EntryWord> words = MarkingWords(highestRank);
        const std::uint32_t required = kernels::SymbolBit(1) | kernels::SymbolBit(3);
        kernels::SameTogether together;
        auto apart = [](EntryWord w, auto len) { return kernels::NoSameNeighboursOf<len()>(w); };
        auto holds = [required](EntryWord w, auto len) {
            return (kernels::PresentOf<len()>(w) & required) == required;
        };
        std::vector<std::uint64_t> bits[3];
        for (auto& b : bits) b.assign((words.size() + 63) / 64, 0);
        const std::size_t counts[3] = {
            kernels::MarkPassing(words.data(), words.size(), bits[0].data(), together),
            kernels::MarkPassing(words.data(), words.size(), bits[1].data(), apart),
            kernels::MarkPassing(words.data(), words.size(), bits[2].data(), holds),
        };
        std::size_t expectedCounts[3] = {0, 0, 0};
        for (std::size_t i = 0; i < words.size(); ++i) {
            const Ranks r = RanksOf(words[i]);
            const bool expected[3] = {PlainSameTogether(r), PlainNoSameNeighbours(r),
                                      PlainHoldsRanks(r, required)};
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(((bits[k][i / 64] >> (i % 64)) & 1) != 0, expected[k])
                    << "test " << k << ", entry " << ::testing::PrintToString(r) << " (" << i
                    << "), ranks up to " << highestRank;
                expectedCounts[k] += expected[k];
            }
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(counts[k], expectedCounts[k]) << "test " << k;
    }
}

// The masking of the whole word against the masking one code unit at a
// time, on entries of every length with few and with many different code
// units (more than ten: the digits stop at 9).
TEST(EntryWord, MaskedOfAgreesWithMaskingUnitByUnit) {
    std::mt19937 random(11);
    for (const int zero : {1, 2, 12}) {
        std::array<int, 10> digitRank{};
        for (int d = 0; d < 10; ++d) digitRank[static_cast<std::size_t>(d)] = zero + d;
        for (int len = 0; len <= kMaxEntryLength; ++len) {
            for (const int spread : {2, 4, 31}) {
                for (int i = 0; i < 200; ++i) {
                    Ranks r;
                    for (int p = 0; p < len; ++p)
                        r.push_back(1 + static_cast<int>(random() % spread));
                    const EntryWord w = Word(r);
                    const EntryWord whole = kernels::WithLength(
                        len, [&](auto l) { return kernels::MaskedOf<l()>(w, zero); });
                    ASSERT_EQ(RanksOf(whole), RanksOf(kernels::Masked(w, digitRank)))
                        << "entry " << ::testing::PrintToString(r) << ", digit 0 at rank " << zero;
                }
            }
        }
    }
}

// The least rotation against trying every rotation of the ranks: every
// length, ranks above 15 (the top bit of the word set), and words that equal
// some of their rotations.
TEST(EntryWord, LeastRotationAgreesWithTryingEveryRotation) {
    std::mt19937 random(3);
    for (int len = 1; len <= kMaxEntryLength; ++len) {
        for (const int spread : {2, 3, 31}) {
            for (int i = 0; i < 300; ++i) {
                Ranks r;
                // Every third word repeats its first part, so that it equals
                // a rotation of itself.
                const int period = i % 3 == 0 ? 1 + static_cast<int>(random() % len) : len;
                for (int p = 0; p < len; ++p) {
                    r.push_back(p < period ? 1 + static_cast<int>(random() % spread)
                                           : r[static_cast<std::size_t>(p - period)]);
                }
                Ranks least = r;
                for (int t = 1; t < len; ++t) {
                    Ranks turned(r.begin() + t, r.end());
                    turned.insert(turned.end(), r.begin(), r.begin() + t);
                    least = std::min(least, turned);
                }
                ASSERT_EQ(RanksOf(kernels::LeastRotation(Word(r), len)), least)
                    << "entry " << ::testing::PrintToString(r);
            }
        }
    }
}

// The combination's counting sort against sorting each entry's ranks
// plainly: every length, blocks of mixed lengths, a short last block, ranks
// outside the range (dropped), and ranges from one rank to sixteen.
TEST(EntryWord, SortedUnitsAgreeWithSortingEachEntry) {
    struct Case {
        int low;
        int width;
        int highestRank;  // ranks drawn from 1 to this
    };
    // clang-format off
    const Case cases[] = {
        {1, 3,  3},
        {1, 3,  6},
        {2, 1,  4},
        {5, 4,  12},
        {1, 16, 20},
        {16, 16, 31},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::vector<EntryWord> words = MarkingWords(c.highestRank, 5);
        std::vector<EntryWord> out(words.size());
        const std::uint32_t counted = ((std::uint32_t{1} << c.width) - 1) << c.low;
        auto work = [&](EntryWord w) { return kernels::SortedUnits(w, counted, c.low, c.width); };
        kernels::RewriteAll(words.data(), out.data(), words.size(), work);
        for (std::size_t i = 0; i < words.size(); ++i) {
            Ranks expected;
            for (int x : RanksOf(words[i]))
                if (x >= c.low && x < c.low + c.width) expected.push_back(x);
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(RanksOf(out[i]), expected)
                << "entry " << ::testing::PrintToString(RanksOf(words[i])) << ", ranks " << c.low
                << " to " << c.low + c.width - 1;
            ASSERT_EQ(work(words[i]), out[i]);
        }
    }
}

}  // namespace
}  // namespace narabio::testing
