// The window may promise that a number of reads after a clear one will find
// the F1 latch clear as well (quietPolls). The engine then counts those polls
// without reading, and must still read at once wherever a press can have
// arrived: at the first poll of every operation and right after the question.

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace narabio::testing {
namespace {

const Strings kTen{u"DCBA", u"BADC", u"CDAB", u"ABCD", u"BCDA",
                   u"ACBD", u"DABC", u"CADB", u"BDAC", u"ADCB"};

struct Session {
    ScriptedWindow fw;
    Engine e{fw};
    EntryList list;
    explicit Session(std::uint32_t quiet) {
        fw.quiet = quiet;
        SetState(e, u"ABCD", 4);
        list = MakeList(u"ABCD", kTen);
    }
};

// Reads made for `polls` polls when every clear read promises `quiet` more.
std::int64_t ReadsFor(std::int64_t polls, std::int64_t quiet) {
    return (polls + quiet) / (quiet + 1);
}

TEST(QuietPolls, OperationsReadOnlyWhereThePromiseEnds) {
    for (Op op : kAllOps) {
        Session plain(0);
        ASSERT_TRUE(RunOperation(plain.e, plain.list, op));
        for (std::uint32_t quiet : {1u, 3u, 9u, 1000u}) {
            Session s(quiet);
            EXPECT_TRUE(RunOperation(s.e, s.list, op)) << OpName(op) << " quiet " << quiet;
            EXPECT_EQ(s.list.entries(), plain.list.entries()) << OpName(op) << " quiet " << quiet;
            EXPECT_EQ(s.fw.polls, ReadsFor(10, quiet)) << OpName(op) << " quiet " << quiet;
            // Every entry still moves the bar.
            EXPECT_EQ(s.fw.positions(), plain.fw.positions()) << OpName(op) << " quiet " << quiet;
        }
    }
}

TEST(QuietPolls, GenerationReadsOnlyWhereThePromiseEnds) {
    // ABCD, count 4: 65 nodes in the prefix tree, one poll each.
    for (std::uint32_t quiet : {0u, 1u, 4u, 64u, 100u}) {
        ScriptedWindow fw;
        fw.quiet = quiet;
        Engine e(fw);
        ASSERT_TRUE(e.MakePermutations(false)) << "quiet " << quiet;
        EXPECT_EQ(e.PList.size(), 24u);
        EXPECT_EQ(fw.polls, ReadsFor(65, quiet)) << "quiet " << quiet;
        EXPECT_EQ(fw.positions(), (std::vector<int>{1, 2, 3, 4, 0}));
    }
}

// A press seen at a read stops the operation before the entry of that poll.
TEST(QuietPolls, APressIsSeenAtTheNextRead) {
    for (Op op : kAllOps) {
        Session s(3);  // reads at polls 1, 5, 9
        s.fw.pressBeforePoll = {2};
        EXPECT_FALSE(RunOperation(s.e, s.list, op)) << OpName(op);
        EXPECT_EQ(s.list.entries(), kTen) << OpName(op);
        EXPECT_EQ(s.fw.polls, 2);
        std::vector<int> pos;
        if (op == Op::Sort || op == Op::Single) pos.push_back(0);
        for (int i = 0; i < 4; ++i) pos.push_back(i);  // entries 0..3 were visited
        pos.push_back(0);
        EXPECT_EQ(s.fw.positions(), pos) << OpName(op);
    }
}

TEST(QuietPolls, GenerationStopsAtTheNodeOfTheRead) {
    // ABC, count 2: nodes 1 root, 2 A, 3 AB, 4 AC, 5 B, 6 BA, ...; with one
    // quiet poll after each clear read the reads fall on nodes 1, 3, 5, ...
    ScriptedWindow fw(u"ABC", 2);
    fw.quiet = 1;
    fw.pressBeforePoll = {3};  // the read at node 5 (B)
    Engine e(fw);
    EXPECT_FALSE(e.MakePermutations(false));
    EXPECT_EQ(e.PList.entries(), (Strings{u"AB", u"AC"}));
    EXPECT_EQ(fw.polls, 3);
    EXPECT_EQ(fw.positions(), (std::vector<int>{1, 2, 3, 0}));
}

// An operation that ended in the middle of a promise leaves nothing of it for
// the next one: a press made while idle is asked about at its first poll.
TEST(QuietPolls, PressWhileIdleIsSeenAtTheFirstPollOfTheNextOperation) {
    for (Op first : kAllOps) {
        for (Op next : {Op::Mask, Op::Apart, Op::Single}) {
            Session s(1000);
            EntryList other = s.list;
            ASSERT_TRUE(RunOperation(s.e, other, first)) << OpName(first);
            ASSERT_EQ(s.fw.polls, 1);
            s.fw.pressF1();
            EXPECT_FALSE(RunOperation(s.e, s.list, next))
                << OpName(first) << " then " << OpName(next);
            EXPECT_EQ(s.fw.polls, 2) << OpName(first) << " then " << OpName(next);
            EXPECT_EQ(s.fw.questions.size(), 1u);
            EXPECT_EQ(s.list.entries(), kTen);
        }
    }
}

TEST(QuietPolls, PressWhileIdleIsSeenAtTheFirstPollOfAGeneration) {
    Session s(1000);
    ASSERT_TRUE(RunOperation(s.e, s.list, Op::Sort));
    s.fw.pressF1();
    EXPECT_FALSE(s.e.MakePermutations(false));
    EXPECT_EQ(s.fw.polls, 2);
    EXPECT_TRUE(s.e.PList.empty());
}

// The question runs a modal loop of its own, in which F1 can go down again:
// after it the very next poll reads.
TEST(QuietPolls, ThePollAfterTheQuestionReads) {
    for (Op op : kAllOps) {
        Session s(5);
        s.fw.pressBeforePoll = {1, 2};
        s.fw.answers = {false, true};
        EXPECT_FALSE(RunOperation(s.e, s.list, op)) << OpName(op);
        EXPECT_EQ(s.fw.polls, 2) << OpName(op);
        EXPECT_EQ(s.fw.questions.size(), 2u);
        EXPECT_EQ(s.list.entries(), kTen);
    }
}

}  // namespace
}  // namespace narabio::testing
