// Packed entries: the word order is the ordinal string order, lists share
// storage until one side changes, the bulk sort and the first-occurrence pass
// agree with the obvious versions.

#include <algorithm>
#include <random>
#include <unordered_set>

#include <gtest/gtest.h>

#include "EngineTest.h"
#include "engine/Sorting.h"

namespace narabio::testing {
namespace {

// Checks each result against a value worked out by hand or by a slower plain method. An alphabet
// turns code units into ranks, encoding packs those ranks into one integer word, and a list holds
// such words. The sorting cases skip the strings and build raw words directly. Fixed generator
// seeds make every random round repeatable.
TEST(Alphabet, HoldsLettersDigitsAndDashInCodeUnitOrder) {
    const Alphabet a(u"CaC\xFFFF");
    // The repeated C is kept once. Ranks follow this order from 1: dash 1, digits 2 to 11, C 12, a
    // 13, \xFFFF 14.
    EXPECT_EQ(a.units(), u"-0123456789Ca\xFFFF");
    EXPECT_EQ(a.rankOf(u'-'), 1);
    EXPECT_EQ(a.rankOf(u'C'), 12);
    EXPECT_EQ(a.unitOf(14), u'\xFFFF');
    // Rank 0 means the code unit is not in the alphabet.
    EXPECT_EQ(a.rankOf(u'b'), 0);
    EXPECT_EQ(Alphabet(u"-5").size(), 11) << "digits and dash are not counted twice";
}

TEST(EntryWord, WordOrderIsOrdinalStringOrder) {
    std::mt19937 rng(5);
    // The explicit length 7 is needed because the embedded \0 would otherwise end the string after
    // "Aa".
    const std::u16string letters(u"Aa\0 ~\xD800\xFFFF", 7);
    const auto alphabet = std::make_shared<const Alphabet>(letters);
    const std::u16string units(alphabet->units());
    for (int round = 0; round < 20000; ++round) {
        std::u16string s[2];
        for (auto& x : s) {
            // Lengths run from 0 to 12, the most symbols a word can hold.
            const std::size_t len = rng() % 13;
            for (std::size_t i = 0; i < len; ++i)
                x += units[rng() % std::min<std::size_t>(3 + round % 20, units.size())];
        }
        // The cut can be anything from empty to the whole of s[0], so this also produces the equal
        // pairs that independent random strings seldom give.
        if (rng() % 4 == 0) s[1] = s[0].substr(0, rng() % (s[0].size() + 1));  // prefixes
        const EntryWord w0 = EncodeEntry(*alphabet, s[0]);
        const EntryWord w1 = EncodeEntry(*alphabet, s[1]);
        ASSERT_EQ(w0 < w1, s[0] < s[1]) << Utf8(s[0]) << " / " << Utf8(s[1]);
        ASSERT_EQ(w0 == w1, s[0] == s[1]);
        ASSERT_EQ(DecodeEntry(*alphabet, w0), s[0]);
        ASSERT_EQ(EntryLength(w0), static_cast<int>(s[0].size()));
    }
}

TEST(EntryWord, RejectsWhatItCannotHold) {
    const Alphabet a(u"AB");
    EXPECT_THROW(EncodeEntry(a, u"ABC"), std::invalid_argument);
    // Thirteen known code units, one too many; the twelve below still fit.
    EXPECT_THROW(EncodeEntry(a, u"ABABABABABABA"), std::invalid_argument);
    EXPECT_NO_THROW(EncodeEntry(a, u"ABABABABAB9-"));
}

TEST(EntryList, CopiesShareUntilOneSideChanges) {
    EntryList a = MakeList(u"AB", {u"AB", u"BA"});
    EntryList b = a;
    EXPECT_TRUE(a.sharesStorageWith(b));
    b.append(EncodeEntry(b.alphabet(), u"AA"));
    EXPECT_FALSE(a.sharesStorageWith(b));
    EXPECT_EQ(a.entries(), (Strings{u"AB", u"BA"}));
    EXPECT_EQ(b.entries(), (Strings{u"AB", u"BA", u"AA"}));
    EntryList c = a;
    // The write must land in storage of c alone, or a.entry(0) would read BB too.
    c.editWords()[0] = EncodeEntry(c.alphabet(), u"BB");
    EXPECT_EQ(a.entry(0), u"AB");
    EXPECT_EQ(c.entry(0), u"BB");
    c.clear();
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(a.size(), 2u);
}

TEST(EntryList, TextFormEndsEveryEntryWithCrLf) {
    EXPECT_EQ(MakeList(u"AB", {}).textForm(), u"");
    // The empty entry in the middle must still give a line of its own: 4 + 2 + 4 = 10 code units
    // in all.
    const EntryList l = MakeList(u"AB", {u"AB", u"", u"B-"});
    EXPECT_EQ(l.textForm(), u"AB\r\n\r\nB-\r\n");
    EXPECT_EQ(l.textFormLength(), l.textForm().size());
}

TEST(Sorting, SortEntriesMatchesStableSort) {
    std::mt19937_64 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<EntryWord> words(rng() % 3000);
        for (auto& w : words) {
            // Few distinct values now and then, full 60-bit spread otherwise.
            w = round % 3 == 0 ? (rng() % 5) << 59 : (rng() >> 4) << 4;
        }
        std::vector<EntryWord> expected = words;
        // Equal words are identical integers, so stability cannot show and std::sort gives the
        // only possible answer.
        std::sort(expected.begin(), expected.end());
        SortEntries(words);
        ASSERT_EQ(words, expected) << "round " << round;
    }
}

TEST(Sorting, KeepFirstOccurrencesKeepsListOrder) {
    std::mt19937_64 rng(12);
    for (int round = 0; round < 200; ++round) {
        std::vector<EntryWord> words(rng() % 2000);
        // With at most 1999 words and 500 values, repeats are common; a spread of 1 makes every
        // word zero, leaving one.
        const unsigned spread = 1 + static_cast<unsigned>(rng() % 500);
        for (auto& w : words) w = (rng() % spread) << 20;
        std::vector<EntryWord> expected;
        for (EntryWord w : words) {
            if (std::find(expected.begin(), expected.end(), w) == expected.end())
                expected.push_back(w);
        }
        KeepFirstOccurrences(words);
        ASSERT_EQ(words, expected) << "round " << round;
    }
}

TEST(Sorting, KeepFirstOccurrencesWithManyDifferentWords) {
    // More different words than the small set takes: the bucketed pass.
    struct Case {
        std::size_t size;
        unsigned spread;
        int heavyShare;  // every heavyShare-th word is the same one (0: none)
    };
    // clang-format off
    const Case cases[] = {
        {400000, 300000,   0},
        {600000, 1u << 30, 0},
        {500000, 250000,   3},
    };
    // clang-format on
    std::mt19937_64 rng(13);
    for (const Case& c : cases) {
        std::vector<EntryWord> words(c.size);
        for (std::size_t i = 0; i < words.size(); ++i) {
            // The zero test comes first because it guards the remainder against division by zero.
            const bool heavy = c.heavyShare != 0 && i % static_cast<std::size_t>(c.heavyShare) == 0;
            // The other words reach at most 2^30 << 8 = 2^38, far below 7 << 59, so none equals
            // the heavy word by chance.
            words[i] = heavy ? (EntryWord{7} << 59) : ((rng() % c.spread) + 1) << 8;
        }
        std::vector<EntryWord> expected;
        // A hash set replaces the linear search used above, which would be too slow for this many
        // different words.
        std::unordered_set<EntryWord> seen;
        for (EntryWord w : words) {
            if (seen.insert(w).second) expected.push_back(w);
        }
        KeepFirstOccurrences(words);
        ASSERT_EQ(words, expected) << "size " << c.size;
    }
}

}  // namespace
}  // namespace narabio::testing
