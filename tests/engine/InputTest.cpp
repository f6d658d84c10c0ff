// Reading the input controls, the busy state, the F1 poll and the two
// counting helpers.

#include <tuple>

#include <gtest/gtest.h>

#include "EngineTest.h"

namespace narabio::testing {
namespace {

// Checks how ReadInput turns the edit and the count buttons into letter, letterno and useno and
// sets the two generation buttons, then the small engine parts that every operation leans on.
// Writing the edit sets off its change handling, so ReadInput can run again inside itself;
// onSourceWritten plays that handler. The busy state and CheckAbort are checked through the exact
// order of the logged window events, and the two counting helpers through plain tables.
struct ReadCase {
    const char* name;
    std::u16string source;
    int downButton;  // 0: none down
    // The text expected after the cut to ten UTF-16 code units, both in the engine and in the
    // edit.
    std::u16string letter;
    // Equals downButton, except that no button down gives 4.
    int useno;
    // Generation without repetition: enabled when useno is not above the number of letters kept,
    // so an empty source turns it off.
    bool pm;
    // Generation with repetition: enabled when no code unit occurs twice in the kept text. Upper
    // and lower case differ, spaces count as letters, and the count plays no part, so an empty
    // source leaves it on.
    bool pm2;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadInputTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadInputTest, ReadsStateAndSetsGenerationButtons) {
    const ReadCase& c = GetParam();
    ScriptedWindow fw(c.source, c.downButton);
    Engine e(fw);
    // Has to be set before ReadInput is called, or a cut would not lead to the nested reading that
    // the counts below expect.
    fw.onSourceWritten = [&] { e.ReadInput(); };  // the edit's change handling

    e.ReadInput();

    EXPECT_EQ(e.letter, c.letter);
    // Code units, not characters: a surrogate pair counts as two letters.
    EXPECT_EQ(e.letterno, static_cast<int>(c.letter.size()));
    EXPECT_EQ(e.useno, c.useno);
    EXPECT_EQ(fw.pmEnabled, c.pm);
    EXPECT_EQ(fw.pm2Enabled, c.pm2);
    EXPECT_EQ(fw.source, c.letter) << "the edit shows the text that was read";
    // The length is that of the source before the cut. Exactly ten units are kept as they are and
    // cause no write.
    const bool cut = c.source.size() > 10;
    EXPECT_EQ(fw.sourceWrites, cut ? 1 : 0) << "the edit is written only when the text was cut";
    // The nested call made by the change handling sets the buttons once more.
    EXPECT_EQ(fw.count(Ev::PMEnabled), cut ? 2 : 1);
    EXPECT_EQ(fw.count(Ev::PM2Enabled), cut ? 2 : 1);
    // The engine's own answer has to agree with the button, and it too looks at the cut text:
    // ABCDEFGHIJA has no repeat once its last A is gone.
    EXPECT_EQ(e.HasSameLetters(), !c.pm2);
}

// After nine letters it makes 11 units, so the cut keeps its first half, D83D, as the tenth letter
// and drops DE00.
const std::u16string kPair = u"\U0001F600";  // one character, two code units

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ReadInputTest, ::testing::Values(
    ReadCase{"TwelveUnitsCut",          u"ABCDEFGHIJKL",      4,  u"ABCDEFGHIJ",                     4,  true,  true},
    ReadCase{"TenUnitsKept",            u"ABCDEFGHIJ",        10, u"ABCDEFGHIJ",                     10, true,  true},
    ReadCase{"Empty",                   u"",                  4,  u"",                               4,  false, true},
    ReadCase{"RepeatedCount4",          u"ABCA",              4,  u"ABCA",                           4,  true,  false},
    ReadCase{"RepeatedCount5",          u"ABCA",              5,  u"ABCA",                           5,  false, false},
    ReadCase{"CountAboveLetters",       u"ABCD",              7,  u"ABCD",                           7,  false, true},
    ReadCase{"OneUnit",                 u"A",                 1,  u"A",                              1,  true,  true},
    ReadCase{"CaseDiffers",             u"Aa",                2,  u"Aa",                             2,  true,  true},
    ReadCase{"NoButtonDownMeansFour",   u"ABC",               0,  u"ABC",                            4,  false, true},
    ReadCase{"RepeatedAfterCutIgnored", u"ABCDEFGHIJA",       3,  u"ABCDEFGHIJ",                     3,  true,  true},
    ReadCase{"RepeatInsideTen",         u"ABCDEFGHIJ",        1,  u"ABCDEFGHIJ",                     1,  true,  true},
    ReadCase{"PairCutInHalf",           u"ABCDEFGHI" + kPair, 2,  u"ABCDEFGHI" + kPair.substr(0, 1), 2,  true,  true},
    ReadCase{"SameSurrogateHalves",     u"\xD83D\xD83D",      2,  u"\xD83D\xD83D",                   2,  true,  false},
    ReadCase{"SpacesRepeat",            u"  ",                1,  u"  ",                             1,  true,  false}
), CaseName());
// clang-format on

TEST(ReadInput, NestedCallLeavesTheSameValues) {
    ScriptedWindow fw(u"ABCDEFGHIJKLMN", 9);
    Engine e(fw);
    std::u16string nestedLetter;
    int nestedUseno = 0;
    // Keeps what the inner call left behind, so that the outer call can be seen not to change it
    // when it carries on.
    fw.onSourceWritten = [&] {
        e.ReadInput();
        nestedLetter = e.letter;
        nestedUseno = e.useno;
    };
    e.ReadInput();
    EXPECT_EQ(nestedLetter, u"ABCDEFGHIJ");
    EXPECT_EQ(nestedUseno, 9);
    EXPECT_EQ(e.letter, nestedLetter);
    EXPECT_EQ(e.letterno, 10);
    // The inner reading finds ten units and writes nothing, which is what ends the recursion.
    EXPECT_EQ(fw.sourceWrites, 1);
}

// A window that finishes its write after the change handling has run (and
// looks at the text it was given once more then) must still see the text the
// engine meant, although the nested reading has assigned letter anew.
class EchoingWindow : public ScriptedWindow {
  public:
    std::u16string echoed;
    void setSourceText(std::u16string_view text) override {
        // Runs the change handler before it returns, so by the next line the nested ReadInput has
        // already assigned letter.
        ScriptedWindow::setSourceText(text);
        // A view does not keep its text alive. If the engine passed a view of letter itself, this
        // copy would read a buffer that may have been replaced.
        echoed = std::u16string(text);
    }
};

TEST(ReadInput, TextHandedToTheEditOutlivesTheNestedCall) {
    EchoingWindow fw;
    fw.source = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Engine e(fw);
    fw.onSourceWritten = [&] { e.ReadInput(); };
    e.ReadInput();
    EXPECT_EQ(fw.echoed, u"ABCDEFGHIJ");
    EXPECT_EQ(fw.source, u"ABCDEFGHIJ");
    EXPECT_EQ(e.letter, u"ABCDEFGHIJ");
}

TEST(WorkState, StartsEmptyAndIdle) {
    ScriptedWindow fw;
    Engine e(fw);
    EXPECT_EQ(e.letter, u"");
    EXPECT_EQ(e.letterno, 0);
    // The 4 used when no button is down comes from ReadInput, so before the first reading the
    // count is 0.
    EXPECT_EQ(e.useno, 0);
    EXPECT_TRUE(e.PList.empty());
    EXPECT_FALSE(e.InFukumen);
    EXPECT_TRUE(fw.log.empty()) << "creating the engine touches no control";
}

TEST(BusyState, BeginWorkShowsWordHintAndHourglassThenRepaintsOnce) {
    ScriptedWindow fw;
    Engine e(fw);
    e.BeginWork(kWordExtract);
    // ProcessPending comes last, so the hint, the word and the hourglass are all set before the
    // window handles its pending messages.
    EXPECT_TRUE(SameLog(
        fw.log,
        {{Ev::F1Hint, 1}, {Ev::StepLabel, 0, u"抽出"}, {Ev::Cursor, 1}, {Ev::ProcessPending}}));
    // Leaves only the events of EndWork for the next comparison.
    fw.log.clear();
    // Any value but 0 would do; a reset of the bar would show at once.
    fw.progressPos = 7;
    e.EndWork();
    EXPECT_TRUE(SameLog(fw.log, {{Ev::F1Hint, 0}, {Ev::StepLabel, 0, u""}, {Ev::Cursor, 0}}));
    EXPECT_EQ(fw.progressPos, 7) << "EndWork leaves the progress bar alone";
    EXPECT_TRUE(fw.idle());
}

TEST(CheckAbort, NoPressMeansNoSoundAndNoQuestion) {
    ScriptedWindow fw;
    Engine e(fw);
    EXPECT_FALSE(e.CheckAbort());
    EXPECT_TRUE(SameLog(fw.log, {{Ev::Poll, 0}}));
}

TEST(CheckAbort, PressThenOkBeepsAsksAndStops) {
    ScriptedWindow fw;
    Engine e(fw);
    fw.pressF1();
    EXPECT_TRUE(e.CheckAbort());
    // The poll that sees the press is logged with 1, and the beep comes before the question.
    EXPECT_TRUE(
        SameLog(fw.log, {{Ev::Poll, 1}, {Ev::Beep}, {Ev::Ask, 1, std::u16string(kAbortQuestion)}}));
    // Compares with the literal text, so a change of kAbortQuestion is noticed here although the
    // line above would still pass.
    EXPECT_EQ(fw.questions, Strings{u"中断します"});
}

TEST(CheckAbort, CancelGoesOnAndTheLatchIsCleared) {
    ScriptedWindow fw;
    Engine e(fw);
    fw.pressF1();
    fw.answers = {false};
    EXPECT_FALSE(e.CheckAbort());
    // The first call took the press out of the latch when it read it, so this one finds nothing,
    // whatever the answer was.
    EXPECT_FALSE(e.CheckAbort()) << "no new press, no question";
    EXPECT_EQ(fw.questions.size(), 1u);
    fw.pressF1();
    fw.answers = {true};
    EXPECT_TRUE(e.CheckAbort());
    EXPECT_EQ(fw.questions.size(), 2u);
    EXPECT_EQ(fw.count(Ev::Beep), 2);
}

struct CountCase {
    int n, k;
    bool rep;
    // 64 bits are needed: ten letters in ten places with repetition give 10^10, above the 32-bit
    // range.
    std::uint64_t count;
};

// Without repetition the count is n * (n - 1) * ... over k factors, which reaches 0 when k is
// above n; with repetition it is n^k. Zero letters give 0 entries for the counts listed.
TEST(PermutationCount, Table) {
    // clang-format off
    const CountCase cases[] = {
        {4,  4,  false, 24},
        {3,  2,  false, 6},
        {3,  2,  true,  9},
        {4,  4,  true,  256},
        {10, 10, false, 3628800},
        {10, 9,  false, 3628800},
        {10, 1,  false, 10},
        {10, 10, true,  10000000000ULL},
        {10, 9,  true,  1000000000},
        {10, 8,  true,  100000000},
        {0,  1,  true,  0},
        {0,  3,  false, 0},
        {3,  4,  false, 0},
        {1,  10, true,  1},
        {2,  10, true,  1024},
        {3,  3,  false, 6},
    };
    // clang-format on
    for (const CountCase& c : cases) {
        EXPECT_EQ(PermutationCount(c.n, c.k, c.rep), c.count)
            << "n=" << c.n << " k=" << c.k << " rep=" << c.rep;
    }
}

// Groups of three are counted from the right and the default separator is a comma, so 999 has none
// and 1000 has one.
TEST(GroupedNumber, Table) {
    // clang-format off
    const std::pair<std::uint64_t, std::u16string> cases[] = {
        {0,              u"0"},
        {7,              u"7"},
        {999,            u"999"},
        {1000,           u"1,000"},
        {65536,          u"65,536"},
        {3628800,        u"3,628,800"},
        {100000000,      u"100,000,000"},
        {2147483647,     u"2,147,483,647"},
        {10000000000ULL, u"10,000,000,000"},
    };
    // clang-format on
    for (const auto& [n, text] : cases) EXPECT_EQ(GroupedNumber(n), text) << n;
}

// The separator is a string, not a single character: it may be empty or longer than one unit, and
// it goes in whole between the groups 1, 234 and 567.
TEST(GroupedNumber, TakesTheSeparatorGiven) {
    // clang-format off
    const std::tuple<std::uint64_t, std::u16string_view, std::u16string> cases[] = {
        {999,        u".",  u"999"},
        {1000,       u".",  u"1.000"},
        {3628800,    u"\u00A0", u"3\u00A0628\u00A0800"},
        {1234567,    u"",   u"1234567"},
        {1234567,    u"''", u"1''234''567"},
    };
    // clang-format on
    for (const auto& [n, separator, text] : cases)
        EXPECT_EQ(GroupedNumber(n, separator), text) << n;
}

}  // namespace
}  // namespace narabio::testing
