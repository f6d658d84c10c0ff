// Work that cannot fit is refused before it starts: a warning naming the
// number of entries, result false, the list as it was, nothing polled.

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace narabio::testing {
namespace {

// Substring search, because the wording around the number in a warning is not what these tests
// fix.
bool Contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

// Ten letters at ten places with repetition give 10^10 entries. No poll and no question means the
// refusal comes before the first look at F1, and the idle window and the bar at 0 show that no
// busy state is left behind.
TEST(Refusal, TenToTheTenEntriesAreTooManyForTheList) {
    ScriptedWindow fw(u"ABCDEFGHIJ", 10);
    Engine e(fw);
    EXPECT_FALSE(e.MakePermutations(true));
    ASSERT_EQ(fw.warnings.size(), 1u);
    EXPECT_TRUE(Contains(fw.warnings[0], u"10,000,000,000")) << Utf8(fw.warnings[0]);
    EXPECT_TRUE(e.PList.empty());
    EXPECT_EQ(fw.polls, 0);
    EXPECT_TRUE(fw.questions.empty());
    EXPECT_TRUE(fw.idle());
    EXPECT_EQ(fw.progressPos, 0);
}

// 9^10 is 3,486,784,401, which still fits an unsigned 32-bit integer but not a signed one, so a
// count held in an int would name the wrong number here.
TEST(Refusal, OverTheListCountWhateverTheMemory) {
    ScriptedWindow fw(u"ABCDEFGHI", 10);
    Engine e(fw);
    EXPECT_FALSE(e.MakePermutations(true));  // 9^10 entries
    ASSERT_EQ(fw.warnings.size(), 1u);
    EXPECT_TRUE(Contains(fw.warnings[0], u"3,486,784,401")) << Utf8(fw.warnings[0]);
    EXPECT_TRUE(e.PList.empty());
}

// The expected numbers are n^count with repetition and n!/(n-count)! without: 8^10 =
// 1,073,741,824, 10! = 3,628,800, 4! = 24 and 4^4 = 256. The last two rows show that even a tiny
// result is refused when the memory is smaller still.
TEST(Refusal, GenerationThatDoesNotFitInMemory) {
    struct Case {
        std::u16string letter;
        int count;
        bool rep;
        std::uint64_t memory;
        std::u16string named;
    };
    // clang-format off
    const Case cases[] = {
        {u"ABCDEFGHIJ", 9,  true,  1ULL << 30, u"1,000,000,000"},
        {u"ABCDEFGH",   10, true,  4ULL << 30, u"1,073,741,824"},
        {u"ABCDEFGHIJ", 10, false, 1ULL << 20, u"3,628,800"},
        {u"ABCD",       4,  false, 0,          u"24"},
        {u"ABCD",       4,  true,  100,        u"256"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new window and engine for each row, so that the warning and poll counts start from
        // zero.
        ScriptedWindow fw(c.letter, c.count);
        fw.memory = c.memory;
        Engine e(fw);
        EXPECT_FALSE(e.MakePermutations(c.rep)) << Utf8(c.named);
        ASSERT_EQ(fw.warnings.size(), 1u) << Utf8(c.named);
        EXPECT_TRUE(Contains(fw.warnings[0], c.named)) << Utf8(fw.warnings[0]);
        EXPECT_TRUE(e.PList.empty());
        EXPECT_EQ(fw.polls, 0);
        EXPECT_TRUE(fw.idle());
    }
}

// The counterpart of the refusals: the same 4^4 = 256 entries are made, without a warning, once
// there is room.
TEST(Refusal, GenerationWithEnoughMemoryRuns) {
    ScriptedWindow fw(u"ABCD", 4);
    fw.memory = 64ULL << 20;
    Engine e(fw);
    EXPECT_TRUE(e.MakePermutations(true));
    EXPECT_EQ(e.PList.size(), 256u);
    EXPECT_TRUE(fw.warnings.empty());
}

TEST(Refusal, EveryOperationChecksMemoryFirstAndKeepsTheList) {
    // A window of its own makes the 4! = 24 permutations, so its calls don't mix with those
    // checked below.
    ScriptedWindow gen;
    gen.recordLog = false;
    gen.source = u"ABCD";
    Engine g(gen);
    ASSERT_TRUE(g.MakePermutations(false));
    const Strings perms = g.PList.entries();

    for (Op op : kAllOps) {
        ScriptedWindow fw;
        fw.memory = 0;
        // The press is latched before the call. An operation that polled before checking memory
        // would consume it, and polls would no longer be 0.
        fw.pressF1();
        Engine e(fw);
        // Count and number of letters are both 4 because the no-match filter needs them equal: the
        // reference version empties the list and returns false otherwise.
        SetState(e, u"ABCD", 4);
        EntryList list = MakeList(u"ABCD", perms);
        EXPECT_FALSE(RunOperation(e, list, op)) << OpName(op);
        EXPECT_EQ(list.entries(), perms) << OpName(op);
        ASSERT_EQ(fw.warnings.size(), 1u) << OpName(op);
        EXPECT_TRUE(Contains(fw.warnings[0], u"24")) << OpName(op) << ": " << Utf8(fw.warnings[0]);
        EXPECT_EQ(fw.polls, 0) << OpName(op) << ": the latched press is still waiting";
        EXPECT_TRUE(fw.idle());
        EXPECT_EQ(fw.progressPos, 0);

        // The same call with memory to spare goes through.
        fw.memory = std::numeric_limits<std::uint64_t>::max();
        // The refused call never read the latch, so the press has to be taken back by hand or the
        // first poll of this run would find it.
        fw.latched = false;
        EXPECT_TRUE(RunOperation(e, list, op)) << OpName(op);
        // Still the one warning of the refused call; the successful one adds none.
        EXPECT_EQ(fw.warnings.size(), 1u);
    }
}

}  // namespace
}  // namespace narabio::testing
