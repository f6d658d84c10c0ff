// Interruption with F1: where the loop stops, what the list holds afterwards,
// Cancel, a press latched while idle and re-asking only after a new press.

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace narabio::testing {
namespace {

// ---- generation ----

struct GenStop {
    const char* name;
    std::u16string letter;
    int count;
    bool rep;
    std::int64_t okAtPoll;  // 0: never pressed
    // Includes the entry of the node where OK was given, if that node is a leaf: a stop at poll 6
    // still keeps BA, while a stop at poll 5, the inner node B, adds nothing.
    Strings expected;
    // The same as okAtPoll when F1 is pressed, otherwise the number of nodes in the whole tree.
    std::int64_t polls;
};

void PrintTo(const GenStop& c, std::ostream* os) { *os << c.name; }

class GenerationInterrupt : public ::testing::TestWithParam<GenStop> {};

// Polls of ABC / 2 without repetition, one per node: 1 root, 2 A, 3 AB, 4 AC,
// 5 B, 6 BA, 7 BC, 8 C, 9 CA, 10 CB.
TEST_P(GenerationInterrupt, KeepsWhatWasMadeAndReturnsFalse) {
    const GenStop& c = GetParam();
    ScriptedWindow fw(c.letter, c.count);
    // Polls are counted from 1, so 0 is free to mean no press and must not be put into the list.
    if (c.okAtPoll) fw.pressBeforePoll = {c.okAtPoll};
    Engine e(fw);
    EXPECT_EQ(e.MakePermutations(c.rep), c.okAtPoll == 0);
    EXPECT_EQ(e.PList.entries(), c.expected) << Show(e.PList.entries());
    EXPECT_EQ(fw.polls, c.polls) << "no poll after the confirmed one";
    EXPECT_EQ(fw.questions.size(), c.okAtPoll ? 1u : 0u);
    // The first level still runs through its choices: the bar goes to n, then 0.
    std::vector<int> pos;
    // One step for each letter of the source, even when the stop came at the root and no entry was
    // made.
    for (int i = 1; i <= static_cast<int>(c.letter.size()); ++i) pos.push_back(i);
    pos.push_back(0);
    EXPECT_EQ(fw.positions(), pos);
    EXPECT_TRUE(fw.idle());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, GenerationInterrupt, ::testing::Values(
    GenStop{"FirstPoll",              u"ABC", 2, false, 1,  {},                                         1},
    GenStop{"InnerNode",              u"ABC", 2, false, 5,  {u"AB", u"AC"},                             5},
    GenStop{"Leaf",                   u"ABC", 2, false, 6,  {u"AB", u"AC", u"BA"},                      6},
    GenStop{"LastPoll",               u"ABC", 2, false, 10, {u"AB", u"AC", u"BA", u"BC", u"CA", u"CB"}, 10},
    GenStop{"NotPressed",             u"ABC", 2, false, 0,  {u"AB", u"AC", u"BA", u"BC", u"CA", u"CB"}, 10},
    GenStop{"RepetitionLeaf",         u"AB",  2, true,  3,  {u"AA"},                                    3},  // 1 root, 2 A, 3 AA
    GenStop{"RepetitionSecondBranch", u"AB",  2, true,  5,  {u"AA", u"AB"},                             5}
), CaseName());
// clang-format on

TEST(GenerationInterrupt, CancelGoesOnToTheEnd) {
    ScriptedWindow fw(u"ABC", 3);
    // The tree has 1 + 3 + 6 + 6 = 16 nodes, so both presses fall inside the walk and each needs
    // its own answer.
    fw.pressBeforePoll = {4, 9};
    fw.answers = {false, false};
    Engine e(fw);
    EXPECT_TRUE(e.MakePermutations(false));
    EXPECT_EQ(e.PList.size(), 6u);
    EXPECT_EQ(fw.questions.size(), 2u);
    EXPECT_EQ(fw.count(Ev::Beep), 2);
}

TEST(GenerationInterrupt, PressWhileIdleAsksAtTheFirstPoll) {
    ScriptedWindow fw(u"ABCD", 4);
    fw.pressF1();
    Engine e(fw);
    EXPECT_FALSE(e.MakePermutations(false));
    EXPECT_TRUE(e.PList.empty());
    // The latched press is found at the root, before any letter is placed.
    EXPECT_EQ(fw.polls, 1);
}

// ---- list operations ----

const Strings kFour{u"DCBA", u"BADC", u"CDAB", u"ABCD"};

// A list every operation accepts: source ABCD, count 4.
struct Session {
    ScriptedWindow fw;
    // Declared after fw because it is built with a reference to it: members are made in this order
    // and destroyed in reverse, so the window outlives the engine.
    Engine e{fw};
    EntryList list;
    Session() {
        SetState(e, u"ABCD", 4);
        list = MakeList(u"ABCD", kFour);
    }
};

// Expected bar positions for a stop at poll okAtPoll, counted from 1. Entry i sets the bar to i
// once its poll has passed, so the entry that is stopped at sets nothing. A stop at poll 4 gives
// 0, 1, 2, 0, and for Sort and Single 0, 0, 1, 2, 0.
std::vector<int> StoppedPositions(Op op, int okAtPoll) {
    std::vector<int> v;
    // These two set the bar to 0 once before they visit the first entry.
    if (op == Op::Sort || op == Op::Single) v.push_back(0);
    for (int i = 0; i < okAtPoll - 1; ++i) v.push_back(i);
    // The bar goes back to 0 after a stop as well.
    v.push_back(0);
    return v;
}

// Unlike generation, which keeps what it has made, a stopped list operation gives back the whole
// list in its old order, even when the stop comes at the last entry.
TEST(OperationInterrupt, OkAtFirstMiddleAndLastPollLeavesTheListAsItWas) {
    for (Op op : kAllOps) {
        // The list has four entries and each costs one poll, so 4 is the last one.
        for (int k : {1, 2, 4}) {
            Session s;
            s.fw.pressBeforePoll = {k};
            EXPECT_FALSE(RunOperation(s.e, s.list, op)) << OpName(op) << " k=" << k;
            EXPECT_EQ(s.list.entries(), kFour) << OpName(op) << " k=" << k;
            EXPECT_EQ(s.fw.polls, k) << OpName(op) << ": entry " << k - 1 << " is not visited";
            EXPECT_EQ(s.fw.positions(), StoppedPositions(op, k)) << OpName(op) << " k=" << k;
            EXPECT_EQ(s.fw.questions, Strings{u"中断します"});
            EXPECT_TRUE(s.fw.idle());
            EXPECT_EQ(s.fw.progressPos, 0);
        }
    }
}

TEST(OperationInterrupt, CancelGivesTheSameResultAsNoPress) {
    for (Op op : kAllOps) {
        // The undisturbed result to compare with, made anew for each operation because
        // RunOperation changes the list it is given.
        Session plain;
        ASSERT_TRUE(RunOperation(plain.e, plain.list, op));
        for (int k : {1, 3, 4}) {
            Session s;
            s.fw.pressBeforePoll = {k};
            s.fw.answers = {false};
            EXPECT_TRUE(RunOperation(s.e, s.list, op)) << OpName(op) << " k=" << k;
            EXPECT_EQ(s.list.entries(), plain.list.entries()) << OpName(op);
            // One poll for each entry: Cancel neither repeats the entry nor skips one.
            EXPECT_EQ(s.fw.polls, 4);
            EXPECT_EQ(s.fw.questions.size(), 1u);
        }
    }
}

TEST(OperationInterrupt, PressWhileIdleAsksAtTheFirstPoll) {
    for (Op op : kAllOps) {
        Session s;
        s.fw.pressF1();
        EXPECT_FALSE(RunOperation(s.e, s.list, op)) << OpName(op);
        EXPECT_EQ(s.fw.polls, 1);
        EXPECT_EQ(s.list.entries(), kFour);
    }
}

TEST(OperationInterrupt, AsksAgainOnlyAfterANewPress) {
    for (Op op : kAllOps) {
        Session s;
        s.fw.pressBeforePoll = {2, 4};
        s.fw.answers = {false, true};
        EXPECT_FALSE(RunOperation(s.e, s.list, op)) << OpName(op);
        // Poll 3 reads 0 because the press at poll 2 was used up by the question that was
        // cancelled; only the new press before poll 4 asks again.
        EXPECT_EQ(s.fw.values(Ev::Poll), (std::vector<int>{0, 1, 0, 1})) << OpName(op);
        EXPECT_EQ(s.fw.questions.size(), 2u);
        EXPECT_EQ(s.list.entries(), kFour);
    }
}

TEST(OperationInterrupt, ABackupSharedWithASnapshotComesBackIntact) {
    // The list shares its storage with a history copy when the rewrite starts.
    for (Op op : {Op::Combination, Op::Circular, Op::Necklace, Op::Mask}) {
        Session s;
        // Copied before the operation starts, so a rewrite in place of shared storage would show
        // up here as well as in s.list.
        const EntryList snapshot = s.list;
        s.fw.pressBeforePoll = {3};
        EXPECT_FALSE(RunOperation(s.e, s.list, op));
        EXPECT_EQ(s.list.entries(), kFour);
        EXPECT_EQ(snapshot.entries(), kFour);
        // The second run works on another copy and goes to its end, so s.list has to keep its
        // entries while a list made from it is rewritten.
        EntryList again = s.list;
        ASSERT_TRUE(RunOperation(s.e, again, op)) << "the restored list still works";
        EXPECT_EQ(s.list.entries(), kFour);
    }
}

}  // namespace
}  // namespace narabio::testing
