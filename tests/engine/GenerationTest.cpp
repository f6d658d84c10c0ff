// Generation: the entries and their order, progress, polls per node.

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTest.h"
#include "engine/Generation.h"

namespace narabio::testing {
namespace {

// Runs MakePermutations against a ScriptedWindow, which supplies the letters, the count and the F1
// presses and keeps what the engine does to the controls. The table at the top fixes short lists
// by hand. The later tests compare a run with another run, with a count worked out from the tree
// of prefixes, or with a PermutationTree written directly. In that tree the root is the empty
// prefix, each further level adds one letter, and each node costs one poll. Most numbers below
// follow from counting those nodes.
struct GenCase {
    const char* name;
    std::u16string source;
    int count;
    bool rep;
    // Order follows the position in source, not the alphabet, and equal letters at different
    // positions count as different, so AAB gives each of its entries twice.
    Strings expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of GenCase; a
// failing case is then shown by its name.
void PrintTo(const GenCase& c, std::ostream* os) { *os << c.name; }

// The plain TESTs below use the same suite name without this fixture. That works because the
// instantiated cases are registered under the prefix Cases/, so the two never form one suite.
class Generation : public ::testing::TestWithParam<GenCase> {};

// For CAB with count 2, position 0 (C) comes first and takes the other positions in turn, giving
// CA and CB, then A gives AC and AB, then B gives BC and BA.
TEST_P(Generation, ListsEveryArrangementInPositionOrder) {
    const GenCase& c = GetParam();
    ScriptedWindow fw(c.source, c.count);
    Engine e(fw);
    // True means that the walk ran to its end, not that it made entries: EmptyRep and
    // CountAboveLetters expect true with an empty list.
    EXPECT_TRUE(e.MakePermutations(c.rep));
    EXPECT_EQ(e.PList.entries(), c.expected) << Show(e.PList.entries());
    EXPECT_EQ(fw.count(Ev::ClearResults), 1);
    EXPECT_TRUE(fw.idle());
    EXPECT_EQ(fw.progressPos, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Generation, ::testing::Values(
    GenCase{"ABC2",                      u"ABC",           2, false, {u"AB", u"AC", u"BA", u"BC", u"CA", u"CB"}},
    GenCase{"ABC2Rep",                   u"ABC",           2, true,  {u"AA", u"AB", u"AC", u"BA", u"BB", u"BC", u"CA", u"CB", u"CC"}},
    GenCase{"CAB2",                      u"CAB",           2, false, {u"CA", u"CB", u"AC", u"AB", u"BC", u"BA"}},
    GenCase{"CAB3",                      u"CAB",           3, false, {u"CAB", u"CBA", u"ACB", u"ABC", u"BCA", u"BAC"}},
    GenCase{"AAB3Duplicates",            u"AAB",           3, false, {u"AAB", u"ABA", u"AAB", u"ABA", u"BAA", u"BAA"}},
    GenCase{"AAB2Duplicates",            u"AAB",           2, false, {u"AA", u"AB", u"AA", u"AB", u"BA", u"BA"}},
    GenCase{"CountOne",                  u"DBCA",          1, false, {u"D", u"B", u"C", u"A"}},
    GenCase{"CountOneRep",               u"DBCA",          1, true,  {u"D", u"B", u"C", u"A"}},
    GenCase{"EmptyRep",                  u"",              3, true,  {}},
    GenCase{"CountAboveLetters",         u"AB",            3, false, {}},
    GenCase{"SurrogatePairIsTwoLetters", u"\U0001F600",    2, false, {u"\U0001F600", u"\xDE00\xD83D"}},
    GenCase{"CutToTenFirst",             u"ABCDEFGHIJXYZ", 1, false, {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J"}}
), CaseName());
// clang-format on

TEST(Generation, StartStateGivesDictionaryOrder) {
    // The window is left at its start state, which has to be ABCD with count 4: 4! = 24 entries
    // without repetition and 4^4 = 256 with it.
    for (bool rep : {false, true}) {
        ScriptedWindow fw;
        Engine e(fw);
        ASSERT_TRUE(e.MakePermutations(rep));
        const Strings v = e.PList.entries();
        // An ASSERT, because front() and back() on an empty list would be undefined.
        ASSERT_EQ(v.size(), rep ? 256u : 24u);
        EXPECT_EQ(v.front(), rep ? u"AAAA" : u"ABCD");
        EXPECT_EQ(v.back(), rep ? u"DDDD" : u"DCBA");
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        // is_sorted accepts equal neighbours. In a sorted list equal entries stand side by side,
        // so this search rules out any duplicate.
        EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end());
    }
}

// With four of five letters placed the fifth is forced, so 5*4*3*2 and 5! are both 120, and entry
// i of the shorter run is entry i of the longer one without its last letter.
TEST(Generation, CountNMinusOneGivesAsManyEntriesAsN) {
    ScriptedWindow a, b;
    a.recordLog = b.recordLog = false;
    a.source = b.source = u"ABCDE";
    a.downButton = 5;
    b.downButton = 4;
    Engine ea(a), eb(b);
    ASSERT_TRUE(ea.MakePermutations(false));
    ASSERT_TRUE(eb.MakePermutations(false));
    // Both sizes are asserted first because the loop indexes both lists up to 119.
    ASSERT_EQ(ea.PList.size(), 120u);
    ASSERT_EQ(eb.PList.size(), 120u);
    for (std::size_t i = 0; i < 120; ++i)
        EXPECT_EQ(eb.PList.entry(i), ea.PList.entry(i).substr(0, 4));
}

TEST(Generation, ProgressMovesPerFirstLetterThenReturnsToZero) {
    ScriptedWindow fw;
    Engine e(fw);
    ASSERT_TRUE(e.MakePermutations(false));
    EXPECT_EQ(fw.positions(), (std::vector<int>{1, 2, 3, 4, 0}));
    ASSERT_FALSE(fw.maxima().empty());
    EXPECT_EQ(fw.maxima().back(), 4);
    // Polls between the moves: the subtree under each first letter has
    // 1 + 3 + 6 + 6 nodes, the root one more.
    std::vector<int> pollsBefore;
    // A running total that is never reset, so each value stored at a bar move counts all polls
    // since the start.
    int polls = 0;
    for (const Event& ev : fw.log) {
        if (ev.kind == Ev::Poll) ++polls;
        if (ev.kind == Ev::ProgressPos) pollsBefore.push_back(polls);
    }
    // The first move comes after the root and one subtree, 1 + 16 = 17, and each further letter
    // adds 16. The return to 0 follows without another poll, so 65 appears twice.
    EXPECT_EQ(pollsBefore, (std::vector<int>{17, 33, 49, 65, 65}));
}

// The polls are the sum of the prefixes of every length from 0 to count. AB with count 3 still
// walks 1 + 2 + 2 nodes before the letters run out, though it makes no entry, and an empty source
// with repetition leaves the root alone.
TEST(Generation, OnePollPerNodeOfThePrefixTree) {
    struct Case {
        std::u16string letter;
        int count;
        bool rep;
        std::int64_t polls;
    };
    // clang-format off
    const Case cases[] = {
        {u"ABCDEFGHIJ", 10, false, 9864101},  // 3,628,800 entries
        {u"ABCDEFGH",   8,  false, 109601},
        {u"ABCDE",      5,  true,  1 + 5 + 25 + 125 + 625 + 3125},
        {u"",           4,  true,  1},
        {u"AB",         3,  false, 1 + 2 + 2},
    };
    // clang-format on
    // The tree walked on one thread, however large the list.
    ParallelSettings oneThread;
    oneThread.workers(1);
    for (const Case& c : cases) {
        ScriptedWindow fw(c.letter, c.count);
        // Polls are logged as events, so the first case would otherwise store nearly ten million
        // of them.
        fw.recordLog = false;
        Engine e(fw);
        ASSERT_TRUE(e.MakePermutations(c.rep));
        EXPECT_EQ(fw.polls, c.polls) << Utf8(c.letter) << " " << c.count;
        EXPECT_EQ(e.PList.size(),
                  PermutationCount(static_cast<int>(c.letter.size()), c.count, c.rep));
    }
}

// A window that promises quiet polls: the subtrees whose polls are all quiet
// are written in one go, and the list and the reads stay those of the walk
// node by node.
TEST(Generation, QuietSubtreesGiveTheSameListAndReads) {
    struct Case {
        std::u16string letter;
        int count;
        bool rep;
    };
    // clang-format off
    const Case cases[] = {
        {u"ABCDEFG", 6, false},
        {u"GFEDCBA", 7, false},
        {u"ABCDEFGHIJ", 4, false},
        {u"AAB", 3, false},
        {u"ABCDE", 5, true},
        {u"DCBA", 4, true},
        {u"AB", 10, true},
        {u"A", 1, false},
    };
    // clang-format on
    ParallelSettings oneThread;
    oneThread.workers(1);
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.letter.size());
        std::int64_t nodes = 0;
        // Depth d holds as many nodes as there are arrangements of d letters, and d = 0 adds the
        // root. AAB with count 3 gives 1 + 3 + 6 + 6 = 16.
        for (int d = 0; d <= c.count; ++d) {
            nodes += static_cast<std::int64_t>(PermutationCount(n, d, c.rep));
        }
        // The reference run: quiet is left unset, so the walk reads at every node.
        ScriptedWindow plain;
        plain.recordLog = false;
        plain.source = c.letter;
        plain.downButton = c.count;
        Engine pe(plain);
        ASSERT_TRUE(pe.MakePermutations(c.rep));
        // From a read at every second node up to gaps longer than the whole tree of the small
        // cases, where only the root is read.
        for (std::uint32_t quiet : {1u, 7u, 64u, 1023u}) {
            ScriptedWindow fw;
            fw.recordLog = false;
            fw.source = c.letter;
            fw.downButton = c.count;
            fw.quiet = quiet;
            Engine e(fw);
            ASSERT_TRUE(e.MakePermutations(c.rep));
            EXPECT_EQ(e.PList.entries(), pe.PList.entries())
                << Utf8(c.letter) << " quiet " << quiet;
            // The first node is read and then every (quiet + 1)th, so the reads are nodes / (quiet
            // + 1) rounded up. With 16 nodes and quiet 7 that is 23 / 8 = 2, at nodes 1 and 9.
            EXPECT_EQ(fw.polls, (nodes + quiet) / (quiet + 1))
                << Utf8(c.letter) << " quiet " << quiet;
        }
    }
}

// Between two reads of the latch the entries are written as one run; a press
// seen at a read leaves the list and the bar as a press at the node of that
// read leaves them when every poll reads. Every read of each walk is tried.
TEST(Generation, AStopAfterQuietPollsLeavesWhatTheWalkNodeByNodeLeaves) {
    struct Case {
        std::u16string letter;
        int count;
        bool rep;
        std::uint32_t quiet;
    };
    // clang-format off
    const Case cases[] = {
        {u"ABCD",    4, false, 1},
        {u"ABCD",    4, false, 4},
        {u"ABCD",    4, false, 15},
        {u"ABCDEFG", 6, false, 64},
        {u"ABCDEFG", 7, false, 1023},
        {u"ABCDE",   5, true,  7},
        {u"AB",      6, true,  2},
        {u"ABC",     5, false, 3},  // more levels than letters: no entry at all
    };
    // clang-format on
    ParallelSettings oneThread;
    oneThread.workers(1);
    for (const Case& c : cases) {
        // A run without a press, made only to learn how many reads the walk has, which bounds the
        // loop below.
        ScriptedWindow all(c.letter, c.count);
        all.recordLog = false;
        all.quiet = c.quiet;
        Engine ae(all);
        ae.MakePermutations(c.rep);
        for (std::int64_t read = 1; read <= all.polls; ++read) {
            // Turns the number of a read into the number of its node, both counted from 1: with
            // quiet 4, read 3 falls on node 11.
            const std::int64_t node = (read - 1) * (c.quiet + 1) + 1;
            ScriptedWindow plain(c.letter, c.count);
            // Every poll reads in this window, so the press is placed by node; in the quiet window
            // below the same press is placed by read.
            plain.pressBeforePoll = {node};
            Engine pe(plain);
            EXPECT_FALSE(pe.MakePermutations(c.rep));

            ScriptedWindow fw(c.letter, c.count);
            fw.quiet = c.quiet;
            fw.pressBeforePoll = {read};
            Engine e(fw);
            EXPECT_FALSE(e.MakePermutations(c.rep));
            const std::string at = Utf8(c.letter) + " " + std::to_string(c.count) + " quiet " +
                                   std::to_string(c.quiet) + " read " + std::to_string(read);
            EXPECT_EQ(e.PList.entries(), pe.PList.entries()) << at;
            EXPECT_EQ(fw.positions(), plain.positions()) << at;
            EXPECT_EQ(fw.polls, read) << at;
        }
    }
}

// Any run of entries written from the numbers of its entries alone is that
// run of the whole list (the parallel generation writes runs like that).
TEST(Generation, TheTreeWritesAnyRunOfEntries) {
    // The fixed seed makes a failing run come back the same every time.
    std::mt19937 rng(99);
    // Distinct and out of order, so a tree that used positions in place of the ranks would show. A
    // tree of n letters takes the first n.
    const int ranks[10] = {3, 9, 4, 12, 7, 21, 15, 1, 30, 18};
    for (int n : {1, 3, 6, 10}) {
        for (int k = 1; k <= 10; ++k) {
            for (bool rep : {false, true}) {
                const std::uint64_t total = PermutationCount(n, k, rep);
                // A total of 0 would make the remainders below divide by zero. The upper limit
                // keeps the buffers small: ten letters with k = 6 give 151,200 and stay, while k =
                // 7 gives 604,800 and is skipped.
                if (total == 0 || total > 200000) continue;
                const PermutationTree tree(ranks, n, k, rep);
                ASSERT_EQ(tree.entries(), total);
                std::vector<EntryWord> all(total);
                tree.write(0, total, all.data());
                for (int i = 0; i < 20; ++i) {
                    const std::uint64_t first = rng() % total;
                    // At least 1 and at most total - first, so a run may end exactly at the last
                    // entry but never beyond it.
                    const std::uint64_t count = 1 + rng() % (total - first);
                    std::vector<EntryWord> run(count);
                    tree.write(first, count, run.data());
                    ASSERT_TRUE(std::equal(run.begin(), run.end(), all.begin() + first))
                        << n << " " << k << (rep ? " rep" : "") << " from " << first;
                }
                // Against a generation through the engine with the same letters.
                ScriptedWindow fw;
                fw.recordLog = false;
                fw.source = std::u16string(u"ABCDEFGHIJ").substr(0, n);
                fw.downButton = k;
                Engine e(fw);
                ParallelSettings oneThread;
                oneThread.workers(1);
                ASSERT_TRUE(e.MakePermutations(rep));
                std::vector<int> engineRanks(n);
                // The words of the engine hold the ranks of its own alphabet, so the second tree
                // has to be built from those ranks before the two can be compared word for word.
                for (int i = 0; i < n; ++i)
                    engineRanks[i] = e.PList.alphabet().rankOf(fw.source[i]);
                const PermutationTree same(engineRanks.data(), n, k, rep);
                std::vector<EntryWord> fromTree(total);
                same.write(0, total, fromTree.data());
                EXPECT_TRUE(std::equal(fromTree.begin(), fromTree.end(), e.PList.words().begin(),
                                       e.PList.words().end()))
                    << n << " " << k << (rep ? " rep" : "");
            }
        }
    }
}

}  // namespace
}  // namespace narabio::testing
