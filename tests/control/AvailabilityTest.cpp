// Which commands the user can reach: the input phase, the count buttons while
// the source text is edited, the state after each generation and after each
// rewrite.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTest.h"

namespace narabio::testing {
namespace {

// A fresh Session already holds the text "ABCD" and the count 4, so tests that type nothing work
// on that pair.
TEST(Availability, StartUpIsTheInputPhase) {
    Session s;
    for (int i = 1; i <= 10; ++i) {
        // Index 0 is left out because the buttons are numbered 1 to 10. Blue reaches as far as the
        // text has letters, four here, while enabling is a separate flag and is set for all ten.
        EXPECT_EQ(s.window.countColour[i], i <= 4 ? clBlue : clMaroon) << "count button " << i;
        EXPECT_TRUE(s.window.countEnabled[i]) << "count button " << i;
    }
    EXPECT_TRUE(s.window.enabled[Control::Panel7]);
    EXPECT_TRUE(s.window.enabled[Control::sbPM]);
    EXPECT_TRUE(s.window.enabled[Control::sbPM2]);
    EXPECT_FALSE(s.window.down[Control::sbPM]);
    EXPECT_FALSE(s.window.down[Control::sbPM2]);
    // An empty Tbuttonstate stands for all ten operation buttons closed.
    EXPECT_EQ(s.buttons(), Tbuttonstate{});
    EXPECT_FALSE(s.window.enabled[Control::SBinit]);
    EXPECT_FALSE(s.window.enabled[Control::sbUndo]);
    EXPECT_FALSE(s.window.enabled[Control::SBCopyAll]);
    EXPECT_FALSE(s.window.arrowsVisible);
    // -1 means that no step is recorded yet; the first generation moves it to 0, the index of its
    // snapshot.
    EXPECT_EQ(s.listPt(), -1);
    EXPECT_EQ(s.engine.letter, u"ABCD");
    EXPECT_EQ(s.engine.letterno, 4);
    EXPECT_EQ(s.engine.useno, 4);
    EXPECT_TRUE(s.window.workSteps.empty());
    EXPECT_TRUE(s.window.idle());
}

// The count buttons and the generation buttons as the source text and the
// pressed count leave them. Typing runs the edit's change handling.
struct CountCase {
    const char* name;
    std::u16string text;
    // The count may exceed the length of the text, as with "AAB" and 4. That is how the cases
    // reach a pressed button that the text disables.
    int count;
    int blueUpTo;     // buttons 1..blueUpTo blue, the rest maroon
    // A text with a repeated letter enables only as many buttons as it has letters: "ABCA" gives
    // 4. Without a repeat all ten stay enabled, also for the empty text.
    int enabledUpTo;  // buttons 1..enabledUpTo enabled, the rest disabled
    // In these cases sbPM is open when the count is no larger than the number of letters, and
    // sbPM2 when no letter repeats. "ABCD" with count 7 therefore gives false and true, and "AAB"
    // with count 4 gives false for both.
    bool pm;
    bool pm2;
    // Differs from the typed text only where that is longer than ten letters: twelve typed letters
    // come back as the first ten.
    std::u16string letter;  // as read back
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// CountCase. A failure then shows the case's name instead of the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CountButtons : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountButtons, FollowTheSourceText) {
    const CountCase& c = GetParam();
    Session s;
    // The count is clicked while the start-up text still leaves all ten buttons enabled. Once
    // "AAB" is typed, button 4 is disabled, so the reverse order would click a disabled button.
    s.clickCount(c.count);
    s.type(c.text);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(s.window.countColour[i], i <= c.blueUpTo ? clBlue : clMaroon)
            << "count button " << i;
        EXPECT_EQ(s.window.countEnabled[i], i <= c.enabledUpTo) << "count button " << i;
    }
    EXPECT_EQ(s.window.enabled[Control::sbPM], c.pm);
    EXPECT_EQ(s.window.enabled[Control::sbPM2], c.pm2);
    EXPECT_EQ(s.engine.letter, c.letter);
    // The edit itself must show the cut text too, not just the engine's copy.
    EXPECT_EQ(s.window.source, c.letter);
    // Typing never changes the pressed count, even where its button ends up disabled: "ABCA" keeps
    // 5 although only buttons 1 to 4 are enabled.
    EXPECT_EQ(s.engine.useno, c.count);
    EXPECT_EQ(s.listPt(), -1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CountButtons, ::testing::Values(
    CountCase{"ABC_count3",   u"ABC",          3,  3,  10, true,  true,  u"ABC"},
    CountCase{"AAB_count4",   u"AAB",          4,  3,  3,  false, false, u"AAB"},
    CountCase{"Empty",        u"",             4,  0,  10, false, true,  u""},
    CountCase{"TenDifferent", u"ABCDEFGHIJ",   10, 10, 10, true,  true,  u"ABCDEFGHIJ"},
    CountCase{"TenRepeating", u"AAAAAAAAAA",   10, 10, 10, true,  false, u"AAAAAAAAAA"},
    CountCase{"TwelveCut",    u"ABCDEFGHIJKL", 4,  10, 10, true,  true,  u"ABCDEFGHIJ"},
    CountCase{"ABCA_count5",  u"ABCA",         5,  4,  4,  false, false, u"ABCA"},
    CountCase{"ABCD_count7",  u"ABCD",         7,  4,  10, false, true,  u"ABCD"},
    CountCase{"CaseMatters",  u"Aa",           2,  2,  10, true,  true,  u"Aa"}
), CaseName());
// clang-format on

TEST(Availability, CountClickUpdatesOnlyTheGenerationButtons) {
    Session s;
    s.type(u"AAB");
    EXPECT_FALSE(s.window.enabled[Control::sbPM]);
    EXPECT_FALSE(s.window.countEnabled[4]);
    EXPECT_EQ(s.engine.useno, 4);  // the pressed button stays pressed while disabled
    // Copies, taken before the click, so that the comparison at the end covers all the count
    // buttons at once.
    const auto colours = s.window.countColour;
    const auto flags = s.window.countEnabled;

    // Two fits into the three letters of "AAB", which opens sbPM; the repeated A keeps sbPM2
    // closed whatever the count.
    s.clickCount(2);
    EXPECT_TRUE(s.window.enabled[Control::sbPM]);
    EXPECT_FALSE(s.window.enabled[Control::sbPM2]);
    EXPECT_EQ(s.engine.useno, 2);
    EXPECT_EQ(s.window.countColour, colours);
    EXPECT_EQ(s.window.countEnabled, flags);
}

TEST(Availability, FocusRecoloursWithoutAnEdit) {
    Session s;
    // The text changed behind the edit's back: only the next focus shows it.
    s.window.source = u"AB";
    // A count click does not look at the text for colours: button 3 is still blue from "ABCD",
    // though the source now has two letters.
    s.clickCount(1);
    EXPECT_EQ(s.window.countColour[3], clBlue);
    s.commands.Edit1Enter();
    EXPECT_EQ(s.window.countColour[2], clBlue);
    EXPECT_EQ(s.window.countColour[3], clMaroon);
}

// The ten operation buttons and the rest of the window after a generation.
struct GenerationCase {
    const char* name;
    std::u16string text;
    int count;
    bool withRepetition;
    // Two flags depend on the input. In these cases sbAll opens when the count is at least the
    // number of letters, so "ABC" opens it with 5 but not with 2. sbNon opens only for "ABCD" with
    // 4 and no repetition.
    Tbuttonstate open;
};

void PrintTo(const GenerationCase& c, std::ostream* os) { *os << c.name; }

class AfterGeneration : public ::testing::TestWithParam<GenerationCase> {};

TEST_P(AfterGeneration, OpensTheWorkButtons) {
    const GenerationCase& c = GetParam();
    Session s;
    s.type(c.text);
    s.clickCount(c.count);
    // Taken after the typing, which recolours, and before the generation, which must not.
    const auto colours = s.window.countColour;
    s.click(c.withRepetition ? Control::sbPM2 : Control::sbPM);
    // An assertion that ends the test, because the snapshot read below exists only if the
    // generation recorded its step.
    ASSERT_EQ(s.listPt(), 0);
    EXPECT_EQ(s.buttons(), c.open);
    // The flags are kept with the step as well as shown in the window, and the two must agree.
    EXPECT_EQ(s.snapshot(0).buttons, c.open);
    EXPECT_FALSE(s.window.enabled[Control::Panel7]);
    const Control self = c.withRepetition ? Control::sbPM2 : Control::sbPM;
    const Control other = c.withRepetition ? Control::sbPM : Control::sbPM2;
    EXPECT_TRUE(s.window.down[self]);
    // The pressed button keeps its own enable flag and only the other one loses it. Both are still
    // out of reach further down, while Panel7 is disabled.
    EXPECT_TRUE(s.window.enabled[self]);
    EXPECT_FALSE(s.window.down[other]);
    EXPECT_FALSE(s.window.enabled[other]);
    EXPECT_TRUE(s.window.enabled[Control::SBinit]);
    EXPECT_TRUE(s.window.enabled[Control::sbUndo]);
    EXPECT_TRUE(s.window.enabled[Control::SBCopyAll]);
    EXPECT_TRUE(s.window.arrowsVisible);
    EXPECT_FALSE(s.window.reachable(Control::sbPM));
    EXPECT_FALSE(s.window.reachable(Control::sbPM2));
    for (int i = 1; i <= 10; ++i) EXPECT_FALSE(s.window.countReachable(i));
    EXPECT_EQ(s.window.countColour, colours);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, AfterGeneration, ::testing::Values(
    GenerationCase{"ABCD_4_Permutations", u"ABCD", 4, false, AllOpen()},
    GenerationCase{"ABCD_2_Permutations", u"ABCD", 2, false, Open({Control::sbcom, Control::sbCir, Control::sbJuz, Control::sbFuk, Control::sbDIC, Control::sbOne, Control::sbAdj, Control::sbawy})},
    GenerationCase{"ABC_5_Repetition",    u"ABC",  5, true,  Open({Control::sbcom, Control::sbCir, Control::sbJuz, Control::sbFuk, Control::sbDIC, Control::sbOne, Control::sbAll, Control::sbAdj, Control::sbawy})},
    GenerationCase{"ABCD_4_Repetition",   u"ABCD", 4, true,  Open({Control::sbcom, Control::sbCir, Control::sbJuz, Control::sbFuk, Control::sbDIC, Control::sbOne, Control::sbAll, Control::sbAdj, Control::sbawy})},
    GenerationCase{"ABC_2_Repetition",    u"ABC",  2, true,  Open({Control::sbcom, Control::sbCir, Control::sbJuz, Control::sbFuk, Control::sbDIC, Control::sbOne, Control::sbAdj, Control::sbawy})},
    GenerationCase{"Empty_3_Repetition",  u"",     3, true,  Open({Control::sbcom, Control::sbCir, Control::sbJuz, Control::sbFuk, Control::sbDIC, Control::sbOne, Control::sbAll, Control::sbAdj, Control::sbawy})}
), CaseName());
// clang-format on

// What stays open after one step on "ABCD", count 4, permutations.
struct StepCase {
    const char* name;
    Control step;
    // Holds the flags left after the step, not those it closes. The start is all ten open, so a
    // button missing here was closed by the step: Circular closes sbCir, sbFuk and sbNon.
    Tbuttonstate open;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class AfterStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(AfterStep, ClosesItsButtons) {
    const StepCase& c = GetParam();
    Session s;
    // This input leaves all ten buttons open, so whatever is closed afterwards comes from the step
    // under test and not from the gating of the two filters.
    s.generate(u"ABCD", 4, false);
    s.click(c.step);
    ASSERT_EQ(s.listPt(), 1);
    EXPECT_EQ(s.buttons(), c.open);
    EXPECT_EQ(s.snapshot(1).buttons, c.open);
    // Later steps leave the disables in force.
    s.click(Control::sbOne);
    // Sorting and sbOne close nothing themselves, as their own cases show, so a change after them
    // would mean that closed buttons had been opened again. Each click adds a step, also where it
    // repeats the step under test, which takes the index from 1 to 3.
    s.click(Control::sbDIC);
    ASSERT_EQ(s.listPt(), 3);
    EXPECT_EQ(s.buttons(), c.open);
    // The input area stays closed.
    EXPECT_FALSE(s.window.enabled[Control::Panel7]);
    EXPECT_TRUE(s.window.down[Control::sbPM]);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, AfterStep, ::testing::Values(
    StepCase{"Combination", Control::sbcom, Open({Control::sbcom, Control::sbDIC, Control::sbOne, Control::sbAll})},
    StepCase{"Circular",    Control::sbCir, Open({Control::sbcom, Control::sbJuz, Control::sbDIC, Control::sbOne, Control::sbAll, Control::sbAdj, Control::sbawy})},
    StepCase{"Necklace",    Control::sbJuz, Open({Control::sbcom, Control::sbDIC, Control::sbOne, Control::sbAll, Control::sbAdj, Control::sbawy})},
    StepCase{"Masking",     Control::sbFuk, Open({Control::sbcom, Control::sbDIC, Control::sbOne, Control::sbAll, Control::sbAdj, Control::sbawy})},
    StepCase{"Sort",        Control::sbDIC, AllOpen()},
    StepCase{"Single",      Control::sbOne, AllOpen()},
    StepCase{"AllLetters",  Control::sbAll, AllOpen()},
    StepCase{"NoMatch",     Control::sbNon, AllOpen()},
    StepCase{"Adjacent",    Control::sbAdj, AllOpen()},
    StepCase{"Apart",       Control::sbawy, AllOpen()}
), CaseName());
// clang-format on

using Trail = std::vector<std::string>;

// The ten operation buttons set in field order, sbcom first.
Trail OperationButtons(bool on) {
    Trail t;
    // The order is taken from kOperationButtons. SetButtonStateAppliesInFieldOrder writes the
    // names out instead, so a reordered table fails there.
    for (Control c : kOperationButtons)
        t.push_back(std::string("enable ") + ControlName(c) + (on ? " 1" : " 0"));
    return t;
}

Trail Join(std::initializer_list<Trail> parts) {
    Trail t;
    // Keeps the order of the parts, so a comparison also checks the order between the groups and
    // not just within each.
    for (const Trail& p : parts) t.insert(t.end(), p.begin(), p.end());
    return t;
}

TEST(Availability, EnableWorkButtonsInOrder) {
    Session s;
    // Drops what the session logged while starting, leaving the entries of the one call below.
    s.window.log.clear();
    s.commands.EnableWorkButtons();
    EXPECT_EQ(s.window.trail(),
              Join({{"enable SBinit 1", "enable sbUndo 1", "enable SBCopyAll 1", "enable Panel7 0"},
                    OperationButtons(true),
                    {"arrows 1"}}));
    // Neither the generation buttons nor the count buttons are touched.
}

TEST(Availability, DisableWorkButtonsInOrder) {
    Session s;
    // A generation first, so that there are open buttons and a pressed sbPM to undo. The expected
    // trail also raises sbPM2, which was never down: both are reset without asking which was
    // pressed.
    s.click(Control::sbPM);
    s.window.log.clear();
    s.commands.DisableWorkButtons();
    EXPECT_EQ(s.window.trail(), Join({{"enable SBinit 0", "enable sbUndo 0", "enable SBCopyAll 0",
                                       "enable Panel7 1", "down sbPM 0", "down sbPM2 0"},
                                      OperationButtons(false),
                                      {"arrows 0"}}));
}

// The gating of the two filters happens in SetButtonState; the order of the
// ten buttons stays the field order whatever the flags.
TEST(Availability, SetButtonStateAppliesInFieldOrder) {
    Session s;
    s.type(u"ABCDE");
    // Three is fewer than the five letters, which closes both filters.
    s.clickCount(3);
    s.window.log.clear();
    // The seventh and eighth arguments, for sbAll and sbNon, are true, yet both come out as 0 in
    // the trail; the other eight pass through unchanged.
    s.commands.SetButtonState(true, false, true, false, true, false, true, true, false, true);
    EXPECT_EQ(s.window.trail(),
              (Trail{"enable sbcom 1", "enable sbCir 0", "enable sbJuz 1", "enable sbFuk 0",
                     "enable sbDIC 1", "enable sbOne 0", "enable sbAll 0", "enable sbNon 0",
                     "enable sbAdj 0", "enable sbawy 1"}));
    EXPECT_EQ(s.buttons(),
              (Tbuttonstate{true, false, true, false, true, false, false, false, false, true}));
}

TEST(Availability, RewriteOnlyClosesWhatTheGenerationOpened) {
    Session s;
    s.generate(u"ABCD", 2, false);  // sbAll and sbNon closed by the gating
    // On a fully open state this step leaves sbAll open. Here sbAll has to stay closed, since a
    // step takes the earlier flags into account.
    s.click(Control::sbCir);
    EXPECT_EQ(s.buttons(), Open({Control::sbcom, Control::sbJuz, Control::sbDIC, Control::sbOne,
                                 Control::sbAdj, Control::sbawy}));
}

TEST(Availability, SetButtonStateGatesOnlyTheTwoFilters) {
    Session s;
    s.type(u"ABCDE");
    s.clickCount(3);
    s.commands.SetButtonState(true, true, true, true, true, true, true, true, true, true);
    EXPECT_EQ(s.buttons(), Open({Control::sbcom, Control::sbCir, Control::sbJuz, Control::sbFuk,
                                 Control::sbDIC, Control::sbOne, Control::sbAdj, Control::sbawy}));
    s.commands.SetButtonState(false, true, false, true, false, true, true, false, true, false);
    EXPECT_EQ(s.buttons(), Open({Control::sbCir, Control::sbFuk, Control::sbOne, Control::sbAdj}));
    // Now the count equals the number of letters, so the gate lets both filters through.
    s.clickCount(5);
    s.commands.SetButtonState(false, false, false, false, false, false, true, true, false, false);
    EXPECT_EQ(s.buttons(), Open({Control::sbAll, Control::sbNon}));
    // ApplyButtonState takes the record as it is.
    s.clickCount(1);
    // With count 1 and five letters SetButtonState would close both filters; this call must leave
    // them open.
    s.commands.ApplyButtonState(AllOpen());
    EXPECT_EQ(s.buttons(), AllOpen());
}

TEST(Availability, ResetReturnsToTheInputPhaseWithoutRecolouring) {
    Session s;
    s.generate(u"ABC", 2, true);
    // For "ABC" button 7 is maroon, so the blue serves as a marker: any recolouring during the
    // reset would wipe it out.
    s.window.countColour[7] = clBlue;  // a colour the edit alone would change
    s.click(Control::SBinit);
    EXPECT_TRUE(s.window.enabled[Control::Panel7]);
    EXPECT_FALSE(s.window.down[Control::sbPM]);
    EXPECT_FALSE(s.window.down[Control::sbPM2]);
    // ReadInput sets both generation buttons again.
    EXPECT_TRUE(s.window.enabled[Control::sbPM]);
    // The generation had disabled sbPM. Both open again because 2 fits into the three letters of
    // "ABC" and none of them repeats.
    EXPECT_TRUE(s.window.enabled[Control::sbPM2]);
    EXPECT_EQ(s.buttons(), Tbuttonstate{});
    EXPECT_FALSE(s.window.enabled[Control::SBinit]);
    EXPECT_FALSE(s.window.enabled[Control::sbUndo]);
    EXPECT_FALSE(s.window.enabled[Control::SBCopyAll]);
    EXPECT_FALSE(s.window.arrowsVisible);
    EXPECT_EQ(s.window.countColour[7], clBlue);
    // The reset keeps the user's text and count; it does not go back to "ABCD" and 4.
    EXPECT_EQ(s.window.source, u"ABC");
    EXPECT_EQ(s.engine.useno, 2);
}

}  // namespace
}  // namespace narabio::testing
