// History lines, snapshots, undo and reset.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTest.h"

namespace narabio::testing {
namespace {

// Exercises the history of steps: the text line shown for a step, the snapshot stored with it,
// undo and full reset. Two parameterised suites check the count field and the line; the other
// tests drive a Session and compare the engine's work list, the commands' snapshots and the
// window's panel, which have to move together. listPt() is the index of the newest snapshot, so it
// is -1 without history and 100 when all 101 places are taken. A generation comes first and
// becomes snapshot 0, operations then add theirs, and undo drops the newest or, when one is left,
// resets everything.
struct CountCase {
    std::uint64_t n;
    std::u16string separator;
    std::u16string expected;
};

// "1234 with \",\"", and a test name such as n1234_sep002C.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.n << " with \"" << Utf8(c.separator) << "\"";
}
// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within the suite. The separator is therefore spelled as hex code units: 1234 appears with a
// comma, a full stop and no separator, and becomes n1234_sep002C, n1234_sep002E and n1234_nosep.
std::string CountCaseName(const ::testing::TestParamInfo<CountCase>& info) {
    // Built up with += : "n" + std::to_string(...) trips a false -Wrestrict
    // warning of GCC 12.
    std::string name = "n";
    name += std::to_string(info.param.n);
    if (info.param.separator.empty()) return name + "_nosep";
    // A char16_t needs at most four hex digits, so with the terminator five of the eight bytes are
    // used.
    char hex[8];
    for (char16_t u : info.param.separator) {
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
        name += std::string("_sep") + hex;
    }
    return name;
}

class CountField : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountField, GroupsAndPads) {
    const CountCase& c = GetParam();
    // The field is padded on the left to seven code units, and a longer number widens it instead
    // of being cut. 1234 becomes "1,234" plus two spaces, 999999 fills the seven exactly as
    // "999,999", and 3628800 takes nine. Without a separator the width stays seven, so 1234 gets
    // three spaces.
    EXPECT_EQ(FormatCount(c.n, c.separator), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CountField, ::testing::Values(
    CountCase{0,          u",",      u"      0"},
    CountCase{24,         u",",      u"     24"},
    CountCase{999,        u",",      u"    999"},
    CountCase{1000,       u",",      u"  1,000"},
    CountCase{1234,       u",",      u"  1,234"},
    CountCase{40320,      u",",      u" 40,320"},
    CountCase{999999,     u",",      u"999,999"},
    CountCase{3628800,    u",",      u"3,628,800"},
    CountCase{2147483647, u",",      u"2,147,483,647"},
    CountCase{1234,       u".",      u"  1.234"},
    CountCase{1234567,    u"\u00A0", u"1\u00A0234\u00A0567"},
    CountCase{1234,       u"",       u"   1234"},
    CountCase{1234567,    u"",       u"1234567"}
), CountCaseName);
// clang-format on

struct LineCase {
    Control button;
    // The length given to the work list; the words themselves are left blank because the line
    // reports just their number.
    std::size_t entries;
    // The expected count, already padded and grouped with the separator a new Session's window
    // has.
    std::u16string countField;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << ControlName(c.button) << " with " << c.entries << " entries";
}

// sbPM_24
std::string LineCaseName(const ::testing::TestParamInfo<LineCase>& info) {
    // The button alone would not do as a name, because sbPM occurs twice, with 24 and with 3628800
    // entries.
    return std::string(ControlName(info.param.button)) + "_" + std::to_string(info.param.entries);
}

class HistoryLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(HistoryLines, CaptionAndCountOfTheWorkList) {
    const LineCase& c = GetParam();
    Session s;
    // The list is put into the engine directly and AddHistoryLine is called without running the
    // operation, so even the case with 3,628,800 entries needs no generation.
    s.engine.PList = EntryList(nullptr, std::vector<EntryWord>(c.entries));
    s.commands.AddHistoryLine(*FindCommand(c.button));
    // ASSERT rather than EXPECT, because the next line indexes the vector and must not run when it
    // is empty.
    ASSERT_EQ(s.window.history.size(), 1u);
    EXPECT_EQ(s.window.history[0], HistoryLine(c.button, c.countField));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HistoryLines, ::testing::Values(
    LineCase{Control::sbPM,  24,      u"     24"},
    LineCase{Control::sbPM2, 0,       u"      0"},
    LineCase{Control::sbDIC, 1234,    u"  1,234"},
    LineCase{Control::sbOne, 40320,   u" 40,320"},
    LineCase{Control::sbPM,  3628800, u"3,628,800"}
), LineCaseName);
// clang-format on

TEST(History, FirstLineOfTheGenerationHasFourteenCodeUnits) {
    // A new Session already holds the source ABCD with count 4, so clicking sbPM without any input
    // gives 4! = 24 entries.
    Session s;
    s.click(Control::sbPM);
    ASSERT_EQ(s.window.history.size(), 1u);
    // A space, the caption, a space, five spaces of padding and 24.
    const std::u16string expected =
        u" \u9806\u3000\u3000\u5217\u3000"
        u"      24";
    // The expected text is spelled out instead of built with HistoryLine, so that an error in that
    // helper cannot hide here. The length adds up as 1 space + 5 caption units + 1 space + 7 for
    // the count field = 14; the ideographic spaces belong to the caption.
    EXPECT_EQ(s.window.history[0], expected);
    EXPECT_EQ(s.window.history[0].size(), 14u);
}

TEST(History, UsesTheWindowsSeparator) {
    Session s;
    // Set before the generation, because the panel keeps finished text and the count is formatted
    // when the line is added.
    s.window.separator = u".";
    // Five places filled from seven different letters give 7 * 6 * 5 * 4 * 3 = 2520, the smallest
    // kind of count that needs one separator and still leaves padding.
    s.generate(u"ABCDEFG", 5, false);  // 2,520 entries
    ASSERT_EQ(s.listPt(), 0);
    EXPECT_EQ(s.window.history[0], HistoryLine(Control::sbPM, u"  2.520"));
}

// "ABCD", count 4: permutations, dictionary sort, undo.
TEST(History, WorkedExample) {
    Session s;
    // Emptied so that the exact comparison of work-step texts below sees nothing from the set-up
    // of the Session.
    s.window.log.clear();
    EXPECT_TRUE(s.window.reachable(Control::sbPM));
    EXPECT_TRUE(s.window.reachable(Control::sbPM2));
    // Before the first generation the button state equals a value-initialised Tbuttonstate, and -1
    // stands for no snapshot.
    EXPECT_EQ(s.buttons(), Tbuttonstate{});
    EXPECT_EQ(s.listPt(), -1);

    s.click(Control::sbPM);
    EXPECT_TRUE(s.window.down[Control::sbPM]);
    // An operation sets the work-step text once and then blanks it, hence two events. Undo sets
    // none, which is checked further down.
    EXPECT_EQ(s.window.texts(Ev::WorkSteps), (std::vector<std::u16string>{u"処理 → 表示", u""}));
    const std::vector<std::u16string> generated = s.list();
    // front() and back() are undefined on an empty vector, so the size has to be established
    // first.
    ASSERT_EQ(generated.size(), 24u);
    EXPECT_EQ(generated.front(), u"ABCD");
    EXPECT_EQ(generated.back(), u"DCBA");
    EXPECT_EQ(s.window.history,
              (std::vector<std::u16string>{HistoryLine(Control::sbPM, u"     24")}));
    EXPECT_EQ(s.buttons(), AllOpen());
    // Once a list exists, the other generating button and the input panel are closed, while reset,
    // undo and copy open. Undoing back to snapshot 0 keeps it this way; only the reset reverses
    // it.
    EXPECT_FALSE(s.window.enabled[Control::sbPM2]);
    EXPECT_FALSE(s.window.enabled[Control::Panel7]);
    EXPECT_TRUE(s.window.enabled[Control::SBinit]);
    EXPECT_TRUE(s.window.enabled[Control::sbUndo]);
    EXPECT_TRUE(s.window.enabled[Control::SBCopyAll]);
    EXPECT_TRUE(s.window.arrowsVisible);
    EXPECT_EQ(s.listPt(), 0);
    // The snapshot holds the state after its step, not before it. Undo can therefore restore step
    // k by reading snapshot k alone.
    EXPECT_EQ(s.snapshot(0).buttons, AllOpen());
    EXPECT_EQ(s.snapshot(0).entries.entries(), generated);
    EXPECT_EQ(s.window.resultsLines, 24);
    EXPECT_EQ(s.window.results.entries(), generated);
    EXPECT_EQ(s.window.resultsColour, clBlack);
    EXPECT_TRUE(s.window.workSteps.empty());

    s.window.log.clear();
    s.click(Control::sbDIC);
    EXPECT_EQ(s.window.texts(Ev::WorkSteps), (std::vector<std::u16string>{u"処理 → 表示", u""}));
    // ABCD to DCBA is already in dictionary order, so the sort changes no entry. It still counts
    // as a step and adds a line and a snapshot.
    EXPECT_EQ(s.list(), generated);
    EXPECT_EQ(s.window.history,
              (std::vector<std::u16string>{HistoryLine(Control::sbPM, u"     24"),
                                           HistoryLine(Control::sbDIC, u"     24")}));
    EXPECT_EQ(s.buttons(), AllOpen());
    EXPECT_EQ(s.listPt(), 1);
    EXPECT_EQ(s.window.resultsLines, 24);

    // Cleared again, as the next check is that undo itself writes no work-step text.
    s.window.log.clear();
    s.click(Control::sbUndo);
    EXPECT_TRUE(s.window.texts(Ev::WorkSteps).empty());
    EXPECT_FALSE(s.engine.InFukumen);
    // Two snapshots existed, so undo drops index 1 and restores index 0; the generation's own line
    // and its pressed button remain.
    EXPECT_EQ(s.listPt(), 0);
    EXPECT_EQ(s.window.history,
              (std::vector<std::u16string>{HistoryLine(Control::sbPM, u"     24")}));
    EXPECT_EQ(s.list(), generated);
    EXPECT_EQ(s.buttons(), AllOpen());
    EXPECT_EQ(s.window.resultsLines, 24);
    EXPECT_FALSE(s.window.enabled[Control::Panel7]);
    EXPECT_TRUE(s.window.down[Control::sbPM]);
    // size() counts snapshots and is one more than listPt().
    EXPECT_EQ(s.commands.history().size(), 1);

    s.click(Control::sbUndo);  // undo of the generation step resets
    EXPECT_EQ(s.listPt(), -1);
    EXPECT_TRUE(s.window.enabled[Control::Panel7]);
    EXPECT_FALSE(s.window.down[Control::sbPM]);
}

// Permutations, masking, sort, then undo three times.
TEST(History, MaskedModeAcrossUndo) {
    Session s;
    s.click(Control::sbPM);
    // Kept aside to compare with the list after the masking has been undone.
    const std::vector<std::u16string> generated = s.list();
    s.click(Control::sbFuk);
    EXPECT_TRUE(s.engine.InFukumen);
    EXPECT_EQ(s.window.resultsColour, clRed);
    // Any arrangement of four different letters masks to 0123. Masking does not merge equal
    // entries, so the list keeps its 24 places.
    EXPECT_EQ(s.list(), std::vector<std::u16string>(24, u"0123"));
    const Tbuttonstate masked = s.buttons();
    // Missing from this set, and so closed after masking, are sbCir, sbJuz, sbFuk and sbNon.
    EXPECT_EQ(masked, Open({Control::sbcom, Control::sbDIC, Control::sbOne, Control::sbAll,
                            Control::sbAdj, Control::sbawy}));
    s.click(Control::sbDIC);
    EXPECT_EQ(s.window.history,
              (std::vector<std::u16string>{HistoryLine(Control::sbPM, u"     24"),
                                           HistoryLine(Control::sbFuk, u"     24"),
                                           HistoryLine(Control::sbDIC, u"     24")}));
    EXPECT_EQ(s.listPt(), 2);
    EXPECT_EQ(s.window.resultsColour, clRed);
    // Commands are compared by address, which works because FindCommand gives the same pointer for
    // the same control.
    EXPECT_EQ(s.snapshot(0).command, FindCommand(Control::sbPM));
    EXPECT_EQ(s.snapshot(1).command, FindCommand(Control::sbFuk));
    EXPECT_EQ(s.snapshot(2).command, FindCommand(Control::sbDIC));

    // The step undone here is the sort, so the mode has to stay masked and the colour red.
    s.click(Control::sbUndo);
    EXPECT_EQ(s.listPt(), 1);
    EXPECT_TRUE(s.engine.InFukumen);
    EXPECT_EQ(s.window.resultsColour, clRed);
    EXPECT_EQ(s.list(), std::vector<std::u16string>(24, u"0123"));
    EXPECT_EQ(s.buttons(), masked);

    // Now the masking step itself is undone. This is the point where InFukumen goes false, and the
    // letters, the black colour and the closed buttons come back together.
    s.click(Control::sbUndo);
    EXPECT_EQ(s.listPt(), 0);
    EXPECT_FALSE(s.engine.InFukumen);
    EXPECT_EQ(s.window.resultsColour, clBlack);
    EXPECT_EQ(s.list(), generated);
    EXPECT_EQ(s.window.results.entries(), generated);
    EXPECT_EQ(s.buttons(), AllOpen());
    EXPECT_EQ(s.window.history.size(), 1u);

    // With one snapshot left, undo takes the reset path: list, results and lines are emptied and
    // the input area and both generating buttons open again.
    s.click(Control::sbUndo);
    EXPECT_EQ(s.listPt(), -1);
    EXPECT_TRUE(s.window.history.empty());
    EXPECT_EQ(s.window.resultsLines, 0);
    EXPECT_TRUE(s.engine.PList.empty());
    EXPECT_TRUE(s.window.enabled[Control::Panel7]);
    EXPECT_FALSE(s.window.down[Control::sbPM]);
    EXPECT_FALSE(s.window.down[Control::sbPM2]);
    EXPECT_TRUE(s.window.enabled[Control::sbPM]);
    EXPECT_TRUE(s.window.enabled[Control::sbPM2]);
}

// Undo knows the masking step by its command; what the panel shows of the
// lines plays no part.
TEST(History, UndoLeavesMaskedModeByTheStepsCommand) {
    Session s;
    s.click(Control::sbPM);
    s.click(Control::sbFuk);
    s.click(Control::sbOne);
    // A panel that shows the lines in its own way (here: nothing of them).
    for (std::u16string& line : s.window.history) line.assign(line.size(), u'*');
    // The undone step is sbOne, so masked mode stays; the following undo removes sbFuk and ends
    // it, although no line shows a caption any more.
    s.click(Control::sbUndo);
    EXPECT_TRUE(s.engine.InFukumen);
    s.click(Control::sbUndo);
    EXPECT_FALSE(s.engine.InFukumen);
    EXPECT_EQ(s.window.resultsColour, clBlack);
    EXPECT_EQ(s.list().front(), u"ABCD");

    // A line that happens to hold the masking caption is not a masking step.
    s.click(Control::sbFuk);
    // The two lines are given each other's captions: the masking step shows the sort's text and,
    // below, the sort shows the masking text. A decision based on the text would leave masked mode
    // at the undo that follows.
    s.window.history.back() = HistoryLine(Control::sbDIC, u"     24");
    s.click(Control::sbDIC);
    s.window.history.back() = HistoryLine(Control::sbFuk, u"     24");
    s.click(Control::sbUndo);
    EXPECT_TRUE(s.engine.InFukumen);
    EXPECT_EQ(s.window.resultsColour, clRed);
}

TEST(History, UndoAfterMaskingKeepsMaskedModeUntilTheMaskingLine) {
    Session s;
    // The source repeats a letter. The steps then take index 0 for the generation, 1 for sbFuk, 2
    // for sbOne and 3 for sbcom, so the third undo is the one that removes the masking.
    s.generate(u"ABCA", 4, false);
    s.click(Control::sbFuk);
    s.click(Control::sbOne);
    s.click(Control::sbcom);
    ASSERT_EQ(s.listPt(), 3);
    s.click(Control::sbUndo);
    EXPECT_TRUE(s.engine.InFukumen);
    s.click(Control::sbUndo);
    EXPECT_TRUE(s.engine.InFukumen);
    s.click(Control::sbUndo);
    EXPECT_FALSE(s.engine.InFukumen);
    EXPECT_EQ(s.listPt(), 0);
}

// Each undo brings back exactly the list and the buttons of the step before,
// including buttons the undone step had closed.
TEST(History, UndoRestoresListAndButtonsOfEachStep) {
    Session s;
    s.generate(u"ABCD", 4, false);
    // lists[k] and states[k] record what was seen after step k, in parallel with snapshot k. Both
    // start with the generation at index 0.
    std::vector<std::vector<std::u16string>> lists{s.list()};
    std::vector<Tbuttonstate> states{s.buttons()};
    for (Control step : {Control::sbawy, Control::sbCir, Control::sbJuz, Control::sbOne,
                         Control::sbcom, Control::sbDIC}) {
        s.click(step);
        // Checked before the push, when lists.size() is the index the new step must have: 1 == 1
        // after the first operation. A click that added no snapshot would stop the test here
        // instead of shifting the later comparisons.
        ASSERT_EQ(s.listPt(), static_cast<int>(lists.size())) << Utf8(CaptionOf(step));
        lists.push_back(s.list());
        states.push_back(s.buttons());
    }
    // Confirms that the steps did close buttons along the way; otherwise comparing the button
    // states during undo would prove little.
    EXPECT_EQ(states.back(),
              Open({Control::sbcom, Control::sbDIC, Control::sbOne, Control::sbAll}));
    // Stops at snapshot 0, since one more undo would reset the Session and leave no step to
    // compare with.
    while (s.listPt() > 0) {
        s.click(Control::sbUndo);
        // The cast is sound because the loop was entered with listPt() of at least 1, so it is at
        // least 0 after one undo.
        const auto k = static_cast<std::size_t>(s.listPt());
        EXPECT_EQ(s.list(), lists[k]) << "undo to step " << k;
        EXPECT_EQ(s.window.results.entries(), lists[k]) << "undo to step " << k;
        EXPECT_EQ(s.buttons(), states[k]) << "undo to step " << k;
        EXPECT_EQ(s.window.history.size(), k + 1);
        // The list is restored by sharing the snapshot's entries, not by copying them.
        EXPECT_TRUE(s.engine.PList.sharesStorageWith(s.snapshot(k).entries));
        // Undo leaves the rest of the window alone.
        EXPECT_FALSE(s.window.enabled[Control::Panel7]);
        EXPECT_TRUE(s.window.enabled[Control::sbUndo]);
        EXPECT_TRUE(s.window.enabled[Control::SBinit]);
        EXPECT_TRUE(s.window.arrowsVisible);
        EXPECT_TRUE(s.window.workSteps.empty());
        EXPECT_TRUE(s.window.idle());
    }
}

TEST(History, ResetAllInOrder) {
    Session s;
    s.click(Control::sbPM);
    // Masking first gives the reset a mode to clear, which the last check of this test relies on.
    s.click(Control::sbFuk);
    s.window.log.clear();
    s.click(Control::SBinit);
    // The whole trail is compared, so an extra, absent or reordered window call fails. The
    // generating buttons are released while the operation buttons are closed, and are enabled
    // afterwards when the input is read again.
    EXPECT_EQ(
        s.window.trail(),
        (std::vector<std::string>{
            "clear results",
            // DisableWorkButtons
            "enable SBinit 0", "enable sbUndo 0", "enable SBCopyAll 0", "enable Panel7 1",
            "down sbPM 0", "down sbPM2 0", "enable sbcom 0", "enable sbCir 0", "enable sbJuz 0",
            "enable sbFuk 0", "enable sbDIC 0", "enable sbOne 0", "enable sbAll 0",
            "enable sbNon 0", "enable sbAdj 0", "enable sbawy 0", "arrows 0",
            // ReadInput
            "enable sbPM 1", "enable sbPM2 1",
            // the history panel, then EndWork and the work-steps text
            "history clear", "label \"\"", "steps \"\""}));
    EXPECT_FALSE(s.engine.InFukumen);
}

// Undo: the newest line goes before the list and the buttons come back, and
// the display comes last; the input area and the other buttons stay.
TEST(History, PopHistoryInOrder) {
    Session s;
    s.click(Control::sbPM);
    s.click(Control::sbCir);
    s.window.log.clear();
    s.click(Control::sbUndo);
    std::vector<std::string> expected{"history delete"};
    // Snapshot 0 was taken with all operation buttons open, so each one is expected with 1, in the
    // order of kOperationButtons.
    for (Control c : kOperationButtons)
        expected.push_back(std::string("enable ") + ControlName(c) + " 1");
    // The label is set while the results are rebuilt and blanked at the end. There is no "steps"
    // entry, because undo leaves the work-step text alone.
    for (const char* display : {"clear results", "label \"表示\"", "show results", "label \"\""}) {
        expected.emplace_back(display);
    }
    EXPECT_EQ(s.window.trail(), expected);
}

// PopHistory restores the snapshot below the newest, so it needs one to go back to. With none or
// one it does nothing; resetting from the last snapshot is left to the undo button's handler,
// which is why the test calls PopHistory directly.
TEST(History, PopHistoryNeedsTwoSnapshots) {
    Session s;
    s.commands.PopHistory();
    EXPECT_EQ(s.listPt(), -1);
    s.click(Control::sbPM);
    s.commands.PopHistory();
    EXPECT_EQ(s.listPt(), 0);
    EXPECT_EQ(s.window.history.size(), 1u);
    EXPECT_EQ(s.engine.PList.size(), 24u);
}

TEST(History, ResetInTheMiddleFreesEverySnapshot) {
    Session s;
    s.type(u"ABCDE");
    s.clickCount(3);
    // The reset empties what was computed but keeps what was entered, so the colours are saved
    // here to compare with the source and the chosen count afterwards.
    const auto colours = s.window.countColour;
    s.click(Control::sbPM);
    s.click(Control::sbCir);
    s.click(Control::sbOne);
    s.click(Control::sbDIC);
    ASSERT_EQ(s.listPt(), 3);

    s.click(Control::SBinit);
    EXPECT_EQ(s.listPt(), -1);
    EXPECT_TRUE(s.window.history.empty());
    EXPECT_EQ(s.window.resultsLines, 0);
    EXPECT_TRUE(s.engine.PList.empty());
    EXPECT_TRUE(s.commands.history().empty());
    EXPECT_EQ(s.window.source, u"ABCDE");
    EXPECT_EQ(s.window.countColour, colours);
    EXPECT_EQ(s.engine.useno, 3);
    EXPECT_FALSE(s.engine.InFukumen);
    EXPECT_TRUE(s.window.workSteps.empty());
    EXPECT_TRUE(s.window.idle());
    EXPECT_TRUE(s.window.reachable(Control::sbPM));

    // A new run starts from snapshot 0 again.
    s.click(Control::sbPM);
    EXPECT_EQ(s.listPt(), 0);
    // Three places from five letters, 5 * 4 * 3 = 60, which shows that the kept source ABCDE and
    // count 3 are really used by the new run.
    EXPECT_EQ(s.engine.PList.size(), 60u);
}

TEST(History, SnapshotsShareTheWorkListsEntries) {
    Session s;
    s.click(Control::sbPM);
    for (Control step :
         {Control::sbFuk, Control::sbOne, Control::sbDIC, Control::sbAll, Control::sbOne}) {
        s.click(step);
        const auto k = static_cast<std::size_t>(s.listPt());
        // Taking a snapshot copies no entries: it and the work list refer to the same storage
        // until a step gives the list a new one.
        EXPECT_TRUE(s.snapshot(k).entries.sharesStorageWith(s.engine.PList)) << k;
    }
    // A snapshot is unaffected by later steps.
    EXPECT_EQ(s.snapshot(0).entries.size(), 24u);
    EXPECT_EQ(s.snapshot(0).entries.entry(0), u"ABCD");
    // Snapshot 1 still has its 24 equal entries, though the sbOne step after it reduced the work
    // list to a single 0123.
    EXPECT_EQ(s.snapshot(1).entries.entries(), std::vector<std::u16string>(24, u"0123"));
    EXPECT_EQ(s.snapshot(2).entries.entries(), std::vector<std::u16string>{u"0123"});
    // Six snapshots exist, at 0 to 5, so two undos lead to snapshot 3. The work list and the
    // displayed results then both share its storage.
    s.click(Control::sbUndo);
    s.click(Control::sbUndo);
    EXPECT_TRUE(s.engine.PList.sharesStorageWith(s.snapshot(3).entries));
    EXPECT_TRUE(s.engine.PList.sharesStorageWith(s.window.results));
}

// Steps that leave the list as it was keep its storage: a full history of a
// list that no step changed holds one copy of the entries, not 101.
TEST(History, StepsThatChangeNothingShareOneCopy) {
    Session s;
    s.generate(u"ABCDEFGH", 8, false);  // 40,320 entries, already in dictionary order
    const Control unchanging[] = {Control::sbDIC, Control::sbOne, Control::sbAdj, Control::sbawy,
                                  Control::sbAll};
    // Each of the five operations runs 20 times. With the generation that makes 101 snapshots, the
    // most the history takes.
    for (int i = 0; i < 100; ++i) s.click(unchanging[i % 5]);
    ASSERT_EQ(s.listPt(), 100);
    for (std::size_t k = 0; k <= 100; ++k) {
        EXPECT_TRUE(s.snapshot(k).entries.sharesStorageWith(s.snapshot(0).entries)) << k;
    }
    EXPECT_TRUE(s.engine.PList.sharesStorageWith(s.snapshot(0).entries));
    EXPECT_TRUE(s.window.results.sharesStorageWith(s.snapshot(0).entries));
    // A step that changes the list gets storage of its own; the snapshots keep theirs.
    s.click(Control::sbUndo);
    // The undo just before is needed because a full history would refuse this step. It leaves 99
    // as the newest index, and sbCir then fills place 100 with a list of its own.
    s.click(Control::sbCir);
    EXPECT_FALSE(s.engine.PList.sharesStorageWith(s.snapshot(0).entries));
    EXPECT_TRUE(s.snapshot(99).entries.sharesStorageWith(s.snapshot(0).entries));
    EXPECT_EQ(s.snapshot(0).entries.entry(0), u"ABCDEFGH");
}

// Generation and 100 operations fill the history; the next step is refused
// before it starts and nothing changes.
TEST(History, HoldsAtMost101Snapshots) {
    Session s;
    s.generate(u"CAB", 3, false);
    for (int i = 0; i < 100; ++i) s.click(Control::sbDIC);
    ASSERT_EQ(s.listPt(), 100);
    ASSERT_EQ(s.window.history.size(), 101u);
    EXPECT_TRUE(s.window.warnings.empty());
    EXPECT_EQ(s.window.count(Ev::Beep), 0);

    const std::vector<std::u16string> before = s.list();
    const Tbuttonstate buttons = s.buttons();
    // polls serves as evidence that work was done: if it stays the same, the refusal came before
    // the operation and not after it.
    const std::int64_t polls = s.window.polls;
    for (Control c : {Control::sbDIC, Control::sbawy, Control::sbcom}) {
        s.window.log.clear();
        // Measured afresh for each click, so that exactly one beep and one warning are required
        // whatever the earlier rounds left behind.
        const int beeps = s.window.count(Ev::Beep);
        const std::size_t warnings = s.window.warnings.size();
        s.click(c);
        EXPECT_EQ(s.window.count(Ev::Beep), beeps + 1);
        ASSERT_EQ(s.window.warnings.size(), warnings + 1);
        EXPECT_EQ(s.window.warnings.back(),
                  u"履歴が一杯です（最大 101 段階）。［戻る］で段階を減らすか、［初期化］でやり"
                  u"直してから操作してください。");
        EXPECT_TRUE(s.window.texts(Ev::WorkSteps).empty());
        EXPECT_EQ(s.window.polls, polls);  // the operation never ran
        EXPECT_EQ(s.listPt(), 100);
        EXPECT_EQ(s.window.history.size(), 101u);
        EXPECT_EQ(s.list(), before);
        EXPECT_EQ(s.buttons(), buttons);
        // Equal contents would not be enough here: shared storage shows that the list was not even
        // rebuilt.
        EXPECT_TRUE(s.engine.PList.sharesStorageWith(s.snapshot(100).entries));
        EXPECT_TRUE(s.window.idle());
    }
    // Undo makes room again.
    s.click(Control::sbUndo);
    EXPECT_EQ(s.listPt(), 99);
    s.click(Control::sbcom);
    EXPECT_EQ(s.listPt(), 100);
    // The new step takes the freed place at index 100. Its count is 3! = 6, from the three letters
    // of CAB.
    EXPECT_EQ(s.window.history.back(), HistoryLine(Control::sbcom, u"      6"));
    EXPECT_EQ(s.window.history.size(), 101u);
}

TEST(History, PushHistoryNeverWritesPastTheLastSnapshot) {
    Session s;
    s.click(Control::sbPM);
    for (int i = 0; i < 100; ++i) s.click(Control::sbOne);
    ASSERT_EQ(s.listPt(), 100);
    // Called directly to pass by the refusal that a click meets, so this checks PushHistory's own
    // bound. A full history drops the new snapshot and does not overwrite the last one, whose
    // command is still sbOne.
    s.commands.PushHistory(*FindCommand(Control::sbDIC));
    EXPECT_EQ(s.listPt(), 100);
    EXPECT_EQ(s.commands.history().size(), 101);
    EXPECT_EQ(s.commands.history().back().command, FindCommand(Control::sbOne));
}

// A reset empties a full history; undo then has nothing to do, and a new
// generation starts again from snapshot 0 with room for 100 more steps.
TEST(History, ResetOfAFullHistoryStartsAgain) {
    Session s;
    s.click(Control::sbPM);
    s.click(Control::sbFuk);
    // Generation, masking and 99 sorts make 1 + 1 + 99 = 101 snapshots.
    for (int i = 0; i < 99; ++i) s.click(Control::sbDIC);
    ASSERT_TRUE(s.commands.history().full());
    s.click(Control::SBinit);
    EXPECT_TRUE(s.commands.history().empty());
    EXPECT_EQ(s.listPt(), -1);
    EXPECT_FALSE(s.engine.InFukumen);

    // The undo button is closed now; its handler, run all the same, changes nothing.
    EXPECT_FALSE(s.window.enabled[Control::sbUndo]);
    s.window.log.clear();
    s.commands.sbUndoClick();
    // An empty log means more than unchanged state: the handler made no logged window call at all,
    // not even a redraw.
    EXPECT_TRUE(s.window.log.empty());
    EXPECT_EQ(s.listPt(), -1);

    s.generate(u"ABC", 3, false);
    // The 100 steps fit only if the reset released every place; the warnings stay empty because
    // the last one lands exactly on index 100.
    for (int i = 0; i < 100; ++i) s.click(Control::sbOne);
    EXPECT_EQ(s.listPt(), 100);
    EXPECT_EQ(s.window.history.size(), 101u);
    EXPECT_TRUE(s.window.warnings.empty());
    EXPECT_EQ(s.snapshot(0).command, FindCommand(Control::sbPM));
    EXPECT_EQ(s.window.history[0], HistoryLine(Control::sbPM, u"      6"));
    EXPECT_FALSE(s.engine.InFukumen);
    s.click(Control::sbUndo);
    EXPECT_EQ(s.listPt(), 99);
    // In the earlier run index 1 was a masking step. The new run has none, so neither its steps
    // nor this undo may bring masked mode back.
    EXPECT_FALSE(s.engine.InFukumen);
}

}  // namespace
}  // namespace narabio::testing
