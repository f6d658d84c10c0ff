// The results display: the order of its stages and the warning when the
// panel cannot take the whole list.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTest.h"

namespace narabio::testing {
namespace {

std::vector<Event> DisplayCalls(std::int64_t lines, bool masked) {
    // clang-format off
    return {
        {Ev::ClearResults},
        {Ev::ResultsColour, Packed(masked ? clRed : clBlack)},
        {Ev::F1Hint, 1},
        {Ev::StepLabel, 0, u"表示"},
        {Ev::Cursor, 1},
        {Ev::ProcessPending},
        {Ev::F1Hint, 0},
        {Ev::PleaseWait, 1},
        {Ev::ProcessPending},
        {Ev::ShowResults, lines},
        {Ev::F1Hint, 0},
        {Ev::StepLabel, 0, u""},
        {Ev::Cursor, 0},
        {Ev::PleaseWait, 0},
    };
    // clang-format on
}

TEST(ShowList, StagesInOrder) {
    Session s;
    s.click(Control::sbPM);
    s.window.log.clear();
    s.commands.ShowList(s.engine.PList);
    EXPECT_EQ(s.window.displayCalls(), DisplayCalls(24, false));
    EXPECT_TRUE(s.window.results.sharesStorageWith(s.engine.PList));
    EXPECT_EQ(s.window.resultsColour, clBlack);
}

TEST(ShowList, RedInMaskedMode) {
    Session s;
    s.click(Control::sbPM);
    s.engine.InFukumen = true;
    s.window.log.clear();
    s.commands.ShowList(s.engine.PList);
    EXPECT_EQ(s.window.displayCalls(), DisplayCalls(24, true));
    EXPECT_EQ(s.window.resultsColour, clRed);
}

TEST(ShowList, DisplayPollsNoF1) {
    Session s;
    s.click(Control::sbPM);
    s.window.latched = true;
    const std::int64_t polls = s.window.polls;
    s.commands.ShowList(s.engine.PList);
    EXPECT_EQ(s.window.polls, polls);
    EXPECT_TRUE(s.window.latched);
    EXPECT_TRUE(s.window.questions.empty());
}

TEST(ShowList, WarnsWhenThePanelFallsShort) {
    Session s;
    s.window.resultsCapacity = 10;
    s.window.log.clear();
    s.click(Control::sbPM);
    ASSERT_EQ(s.window.warnings,
              std::vector<std::u16string>{u"全データを表示することができませんでした．"});
    EXPECT_EQ(s.window.count(Ev::Beep), 0);
    // The warning comes after the busy state has ended, before the command ends.
    const std::vector<Event> calls = s.window.displayCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], (Event{Ev::PleaseWait, 0}));
    EXPECT_EQ(calls[calls.size() - 2], (Event{Ev::Warning, 0, std::u16string(kNotAllShownText)}));
    EXPECT_EQ(calls.back(), (Event{Ev::WorkSteps, 0, u""}));
    // The step is recorded all the same, and the list is whole.
    EXPECT_EQ(s.listPt(), 0);
    EXPECT_EQ(s.engine.PList.size(), 24u);
    EXPECT_EQ(s.window.resultsLines, 10);

    // Operations still run on a panel that shows part of the list.
    s.click(Control::sbOne);
    EXPECT_EQ(s.listPt(), 1);
    EXPECT_EQ(s.window.warnings.size(), 2u);
    // A list that fits gives no warning.
    s.click(Control::sbCir);
    s.click(Control::sbOne);
    EXPECT_EQ(s.engine.PList.size(), 6u);
    EXPECT_EQ(s.window.warnings.size(), 3u);  // the circular list still had 24 entries
}

TEST(ShowList, EmptyListAndSingleEntryFit) {
    Session s;
    s.window.resultsCapacity = 1;
    s.generate(u"A", 1, false);
    EXPECT_EQ(s.window.resultsLines, 1);
    EXPECT_TRUE(s.window.warnings.empty());
    s.click(Control::sbNon);
    EXPECT_EQ(s.window.resultsLines, 0);
    EXPECT_TRUE(s.window.warnings.empty());
}

TEST(ShowList, UndoDisplaysOutsideAnyCommand) {
    Session s;
    s.click(Control::sbPM);
    s.click(Control::sbDIC);
    s.window.log.clear();
    s.click(Control::sbUndo);
    EXPECT_EQ(s.window.displayCalls(), DisplayCalls(24, false));
}

}  // namespace
}  // namespace narabio::testing
