// The twelve command handlers: preconditions, work-steps texts, interrupted
// and refused steps, empty lists.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTest.h"

namespace narabio::testing {
namespace {

struct StepsCase {
    const char* name;
    Control button;
    std::u16string_view steps;
};

void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

class WorkSteps : public ::testing::TestWithParam<StepsCase> {};

// Runs each command on a fresh session. Operations need a list to work on, so a permutation step
// goes first for them and its events are cleared from the log before the click under test.
TEST_P(WorkSteps, ShownWhileTheCommandRuns) {
    const StepsCase& c = GetParam();
    Session s;
    const bool generation = c.button == Control::sbPM || c.button == Control::sbPM2;
    if (!generation) s.click(Control::sbPM);
    s.window.log.clear();
    s.click(c.button);
    // Exactly two writes are allowed, the text and its removal. A handler that returned without
    // emptying the text would leave only one.
    EXPECT_EQ(s.window.texts(Ev::WorkSteps),
              (std::vector<std::u16string>{std::u16string(c.steps), u""}));
    // The text is up before the operation starts and stays through the display.
    const std::vector<Event> calls = s.window.displayCalls();
    // front() and back() on an empty vector are undefined, so the test has to stop here if nothing
    // was logged.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), (Event{Ev::WorkSteps, 0, c.steps}));
    EXPECT_EQ(calls.back(), (Event{Ev::WorkSteps, 0, u""}));
    EXPECT_EQ(s.window.history.back(),
              HistoryLine(c.button, FormatCount(s.engine.PList.size(), u",")));
    // A generation starts the history at index 0; an operation is recorded behind it at 1.
    EXPECT_EQ(s.listPt(), generation ? 0 : 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WorkSteps, ::testing::Values(
    StepsCase{"PM",  Control::sbPM,  kStepsProcess},
    StepsCase{"PM2", Control::sbPM2, kStepsProcess},
    StepsCase{"com", Control::sbcom, kStepsProcess},
    StepsCase{"Cir", Control::sbCir, kStepsProcess},
    StepsCase{"Juz", Control::sbJuz, kStepsProcess},
    StepsCase{"Fuk", Control::sbFuk, kStepsProcess},
    StepsCase{"DIC", Control::sbDIC, kStepsProcess},
    StepsCase{"One", Control::sbOne, kStepsExtract},
    StepsCase{"All", Control::sbAll, kStepsExtract},
    StepsCase{"Non", Control::sbNon, kStepsExtract},
    StepsCase{"Adj", Control::sbAdj, kStepsExtract},
    StepsCase{"awy", Control::sbawy, kStepsExtract}
), CaseName());
// clang-format on

// What each command makes of a list: the list its own operation gives, under
// its own caption in the history.
struct ResultCase {
    const char* name;
    // Equal to button when the generation itself is the command under test; no second click
    // follows then.
    Control first;  // the generation that makes the list
    Control button;
    std::u16string_view source;
    int count;
    std::vector<std::u16string> expected;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class CommandResult : public ::testing::TestWithParam<ResultCase> {};

// Compares the whole list, so order and duplicates count as well as content. In the Circular row
// BAC turns into ACB and BCA into ABC, each at its old position; in the Necklace row ACB read
// backwards is also a turn of ABC, so all six entries become equal.
TEST_P(CommandResult, IsTheListOfItsOperation) {
    const ResultCase& c = GetParam();
    Session s;
    s.type(c.source);
    s.clickCount(c.count);
    s.click(c.first);
    // Without this check a generation row would click its generation button twice.
    if (c.button != c.first) s.click(c.button);
    EXPECT_EQ(s.list(), c.expected);
    EXPECT_EQ(s.listPt(), c.button == c.first ? 0 : 1);
    ASSERT_FALSE(s.window.history.empty());
    // The count comes from the expected list, so the history line is checked independently of what
    // the engine reports.
    EXPECT_EQ(s.window.history.back(), HistoryLine(c.button, FormatCount(c.expected.size(), u",")));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CommandResult, ::testing::Values(
    ResultCase{"Permutations", Control::sbPM,  Control::sbPM,  u"AB",  2, {u"AB", u"BA"}},
    ResultCase{"Repetition",   Control::sbPM2, Control::sbPM2, u"AB",  2, {u"AA", u"AB", u"BA", u"BB"}},
    ResultCase{"Combination",  Control::sbPM,  Control::sbcom, u"BA",  2, {u"AB", u"AB"}},
    ResultCase{"Circular",     Control::sbPM,  Control::sbCir, u"ABC", 3, {u"ABC-", u"ACB-", u"ACB-", u"ABC-", u"ABC-", u"ACB-"}},
    ResultCase{"Necklace",     Control::sbPM,  Control::sbJuz, u"ABC", 3, {u"ABC-", u"ABC-", u"ABC-", u"ABC-", u"ABC-", u"ABC-"}},
    ResultCase{"Masking",      Control::sbPM,  Control::sbFuk, u"AAB", 3, {u"001", u"010", u"001", u"010", u"011", u"011"}},
    ResultCase{"Sort",         Control::sbPM,  Control::sbDIC, u"BA",  2, {u"AB", u"BA"}},
    ResultCase{"Single",       Control::sbPM,  Control::sbOne, u"AAB", 3, {u"AAB", u"ABA", u"BAA"}},
    ResultCase{"AllLetters",   Control::sbPM2, Control::sbAll, u"AB",  3, {u"AAB", u"ABA", u"ABB", u"BAA", u"BAB", u"BBA"}},
    ResultCase{"NoMatch",      Control::sbPM,  Control::sbNon, u"ABC", 3, {u"BCA", u"CAB"}},
    ResultCase{"Adjacent",     Control::sbPM,  Control::sbAdj, u"AAB", 3, {u"AAB", u"AAB", u"BAA", u"BAA"}},
    ResultCase{"Apart",        Control::sbPM,  Control::sbawy, u"AAB", 3, {u"ABA", u"ABA"}}
), CaseName());
// clang-format on

// The handlers by name, as the window's design names them: each runs the
// command of its own button.
TEST(Handlers, EachNamedHandlerRunsItsButton) {
    // clang-format off
    const std::pair<Control, void (Commands::*)()> handlers[] = {
        {Control::sbPM,  &Commands::sbPMClick},
        {Control::sbPM2, &Commands::sbPM2Click},
        {Control::sbcom, &Commands::sbcomClick},
        {Control::sbCir, &Commands::sbCirClick},
        {Control::sbJuz, &Commands::sbJuzClick},
        {Control::sbFuk, &Commands::sbFukClick},
        {Control::sbDIC, &Commands::sbDICClick},
        {Control::sbOne, &Commands::sbOneClick},
        {Control::sbAll, &Commands::sbAllClick},
        {Control::sbNon, &Commands::sbNonClick},
        {Control::sbAdj, &Commands::sbAdjClick},
        {Control::sbawy, &Commands::sbawyClick},
    };
    // clang-format on
    for (const auto& [button, handler] : handlers) {
        // A new session for each handler keeps the buttons closed by one command from affecting
        // the next.
        Session s;
        const bool generation = button == Control::sbPM || button == Control::sbPM2;
        // The list must exist before an operation can record anything. That adds a history line of
        // its own, which is why two lines are expected below for operations and one for
        // generations.
        if (!generation) s.click(Control::sbPM);
        (s.commands.*handler)();
        ASSERT_EQ(s.window.history.size(), generation ? 1u : 2u) << ControlName(button);
        const std::u16string head = u" " + CaptionOf(button) + u" ";
        // Only the part up to the count is compared, because the number of entries left differs
        // from command to command.
        EXPECT_EQ(s.window.history.back().substr(0, head.size()), head) << ControlName(button);
    }
}

TEST(Handlers, StepTextsAreSevenCodeUnits) {
    // Two characters, a space, the arrow, a space and two characters make seven. The escapes keep
    // the check independent of how the source file's encoding is read.
    EXPECT_EQ(kStepsProcess, u"\u51E6\u7406 \u2192 \u8868\u793A");
    EXPECT_EQ(kStepsExtract, u"\u62BD\u51FA \u2192 \u8868\u793A");
}

// A filter that leaves nothing: from then on only the dictionary sort does
// anything, and it records a step of 0 entries per click.
TEST(Handlers, EmptiedListLeavesOnlyTheSort) {
    Session s;
    // The only permutation of A has A at its own position, so the no-match filter removes the
    // single entry.
    s.generate(u"A", 1, false);
    ASSERT_EQ(s.list(), std::vector<std::u16string>{u"A"});
    s.click(Control::sbNon);
    ASSERT_EQ(s.listPt(), 1);
    EXPECT_EQ(s.window.history[1], HistoryLine(Control::sbNon, u"      0"));
    EXPECT_EQ(s.window.resultsLines, 0);
    EXPECT_TRUE(s.window.warnings.empty());
    // The operation buttons stay enabled although the list is empty, so it is the commands
    // themselves that must do nothing.
    EXPECT_EQ(s.buttons(), AllOpen());

    for (Control c : kOperationButtons) {
        if (c == Control::sbDIC) continue;
        s.window.log.clear();
        // An unchanged poll count shows that the operation never began, not merely that it found
        // nothing to do.
        const std::int64_t polls = s.window.polls;
        s.click(c);
        EXPECT_EQ(s.listPt(), 1) << Utf8(CaptionOf(c));
        EXPECT_TRUE(s.window.texts(Ev::WorkSteps).empty()) << Utf8(CaptionOf(c));
        EXPECT_EQ(s.window.polls, polls);
        EXPECT_EQ(s.buttons(), AllOpen());
    }
    s.click(Control::sbDIC);
    s.click(Control::sbDIC);
    // Generation 0, filter 1 and two sorts 2 and 3: an empty list does not keep the sort from
    // being recorded.
    EXPECT_EQ(s.listPt(), 3);
    EXPECT_EQ(
        s.window.history,
        (std::vector<std::u16string>{
            HistoryLine(Control::sbPM, u"      1"), HistoryLine(Control::sbNon, u"      0"),
            HistoryLine(Control::sbDIC, u"      0"), HistoryLine(Control::sbDIC, u"      0")}));
    EXPECT_TRUE(s.engine.PList.empty());
    // Three undos lead from entry 3 back to entry 0, through the two empty sorts and the filter,
    // and must bring back the entry the filter removed.
    s.click(Control::sbUndo);
    s.click(Control::sbUndo);
    s.click(Control::sbUndo);
    EXPECT_EQ(s.list(), std::vector<std::u16string>{u"A"});
    EXPECT_EQ(s.window.resultsLines, 1);
}

TEST(Handlers, RepetitionOfAnEmptySource) {
    Session s;
    s.type(u"");
    s.clickCount(3);
    // With no letters a permutation of three cannot be asked for, but the command with repetition
    // stays open and yields 0 entries.
    ASSERT_TRUE(s.window.reachable(Control::sbPM2));
    ASSERT_FALSE(s.window.reachable(Control::sbPM));
    s.click(Control::sbPM2);
    ASSERT_EQ(s.listPt(), 0);
    EXPECT_TRUE(s.engine.PList.empty());
    EXPECT_EQ(s.window.history[0], HistoryLine(Control::sbPM2, u"      0"));
    EXPECT_FALSE(s.window.enabled[Control::sbPM]);
    EXPECT_FALSE(s.window.enabled[Control::sbNon]);
    EXPECT_TRUE(s.window.down[Control::sbPM2]);
    for (Control c : kOperationButtons) {
        // click() runs a command even if its button is disabled, so the test checks reachable()
        // itself to do only what a user could.
        if (c != Control::sbDIC && s.window.reachable(c)) s.click(c);
    }
    EXPECT_EQ(s.listPt(), 0);
    s.click(Control::sbDIC);
    EXPECT_EQ(s.listPt(), 1);
    EXPECT_EQ(s.window.history[1], HistoryLine(Control::sbDIC, u"      0"));
}

// A step interrupted with F1 and OK: everything as before the click.
struct InterruptCase {
    const char* name;
    Control button;
    // The step has to poll at least this often; otherwise no question is asked and the check for
    // exactly one question fails.
    int atPoll;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptedStep : public ::testing::TestWithParam<InterruptCase> {};

// Interrupts the same command twice with the same key press and changes only the answer, so the
// difference in outcome comes from the answer alone.
TEST_P(InterruptedStep, ChangesNothing) {
    const InterruptCase& c = GetParam();
    Session s;
    s.generate(u"ABCD", 4, false);
    // ABCD has no equal letters, so this filter keeps all 24 entries. It puts a second entry in
    // the history, so the interrupted step has an operation to fall back on and not just a
    // generation.
    s.click(Control::sbawy);
    const EntryList before = s.engine.PList;
    // Kept apart from the engine's list because the window must go on showing the very storage it
    // showed before, not an equal copy.
    const EntryList shown = s.window.results;
    const std::vector<std::u16string> history = s.window.history;
    const Tbuttonstate buttons = s.buttons();

    s.window.pressF1AtPoll(c.atPoll);
    // true answers the question with OK and stops the step; false, further down, is Cancel.
    s.window.answers = {true};
    s.window.log.clear();
    s.click(c.button);
    EXPECT_EQ(s.window.questions.size(), 1u);
    EXPECT_EQ(s.listPt(), 1);
    EXPECT_EQ(s.window.history, history);
    EXPECT_EQ(s.buttons(), buttons);
    EXPECT_EQ(s.engine.PList.entries(), before.entries());
    EXPECT_TRUE(s.window.results.sharesStorageWith(shown));
    EXPECT_EQ(s.window.resultsLines, 24);
    // Matters for the masking rows: the masked mode must not stay on when masking stops halfway.
    EXPECT_FALSE(s.engine.InFukumen);
    // The text was shown and emptied again, so the interrupted path also has to go through the
    // cleanup at the end.
    EXPECT_EQ(s.window.texts(Ev::WorkSteps).size(), 2u);
    EXPECT_TRUE(s.window.workSteps.empty());
    EXPECT_TRUE(s.window.idle());
    EXPECT_EQ(s.window.progressPos, 0);
    EXPECT_TRUE(s.window.warnings.empty());

    // The same step runs to the end when the question is answered Cancel.
    s.window.pressF1AtPoll(c.atPoll);
    s.window.answers = {false};
    s.click(c.button);
    // The window keeps its questions, so this is one from the first run and one from the second.
    EXPECT_EQ(s.window.questions.size(), 2u);
    EXPECT_EQ(s.listPt(), 2);
    EXPECT_EQ(s.window.history.back(),
              HistoryLine(c.button, FormatCount(s.engine.PList.size(), u",")));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, InterruptedStep, ::testing::Values(
    InterruptCase{"MaskFirstPoll",   Control::sbFuk, 1},
    InterruptCase{"MaskMidway",      Control::sbFuk, 13},
    InterruptCase{"CombinationLast", Control::sbcom, 24},
    InterruptCase{"Circular",        Control::sbCir, 5},
    InterruptCase{"Necklace",        Control::sbJuz, 7},
    InterruptCase{"Sort",            Control::sbDIC, 3},
    InterruptCase{"Single",          Control::sbOne, 20},
    InterruptCase{"AllLetters",      Control::sbAll, 2},
    InterruptCase{"NoMatch",         Control::sbNon, 10},
    InterruptCase{"Adjacent",        Control::sbAdj, 24},
    InterruptCase{"Apart",           Control::sbawy, 1}
), CaseName());
// clang-format on

struct GenerationInterruptCase {
    const char* name;
    Control button;
    int atPoll;
};

void PrintTo(const GenerationInterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptedGeneration : public ::testing::TestWithParam<GenerationInterruptCase> {};

// Unlike an interrupted operation, an interrupted generation has no earlier list to return to. The
// window goes back to the input phase, with no history, no list and the index at -1.
TEST_P(InterruptedGeneration, ResetsTheWindow) {
    const GenerationInterruptCase& c = GetParam();
    Session s;
    s.type(u"ABC");
    s.clickCount(3);
    // The source and the count stay as entered, so the colours of the count buttons must come back
    // unchanged.
    const auto colours = s.window.countColour;
    s.window.pressF1AtPoll(c.atPoll);
    s.window.answers = {true};
    s.window.log.clear();
    s.click(c.button);
    EXPECT_EQ(s.window.questions.size(), 1u);
    EXPECT_EQ(s.listPt(), -1);
    EXPECT_TRUE(s.engine.PList.empty());
    EXPECT_EQ(s.window.resultsLines, 0);
    EXPECT_TRUE(s.window.history.empty());
    EXPECT_TRUE(s.window.enabled[Control::Panel7]);
    // click() left the button pressed before the handler ran, so the handler has to release it.
    EXPECT_FALSE(s.window.down[c.button]);
    EXPECT_TRUE(s.window.enabled[Control::sbPM]);
    EXPECT_TRUE(s.window.enabled[Control::sbPM2]);
    // A default state has no operation enabled, since there is no list for one to work on.
    EXPECT_EQ(s.buttons(), Tbuttonstate{});
    EXPECT_FALSE(s.window.enabled[Control::sbUndo]);
    EXPECT_EQ(s.window.countColour, colours);
    EXPECT_EQ(s.window.texts(Ev::WorkSteps).back(), u"");
    EXPECT_TRUE(s.window.idle());

    // The next generation runs normally.
    s.click(c.button);
    // Would fail if the key press or the interrupted state were still pending after the reset.
    EXPECT_EQ(s.listPt(), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, InterruptedGeneration, ::testing::Values(
    GenerationInterruptCase{"PermutationsFirstPoll", Control::sbPM,  1},
    GenerationInterruptCase{"PermutationsMidway",    Control::sbPM,  9},
    GenerationInterruptCase{"RepetitionMidway",      Control::sbPM2, 20}
), CaseName());
// clang-format on

// Also when the window promises quiet reads: the step before, and the
// display, may have ended in the middle of such a promise.
TEST(Handlers, F1PressedWhileIdleAsksAtTheFirstPoll) {
    // The lists here have 24 entries. If a promise of 1000 quiet reads were carried over from an
    // earlier step, the next one could finish without looking at the key at all.
    for (std::uint32_t quiet : {0u, 5u, 1000u}) {
        Session s;
        s.window.quiet = quiet;
        s.click(Control::sbPM);
        s.click(Control::sbawy);
        ASSERT_EQ(s.listPt(), 1);
        // The key is already down before the click, so the question belongs to the first poll of
        // the new step.
        s.window.latched = true;
        s.window.answers = {true};
        const std::int64_t polls = s.window.polls;
        s.click(Control::sbOne);
        EXPECT_EQ(s.window.questions.size(), 1u) << "quiet " << quiet;
        // Exactly one poll: the step asks there and, with OK as the answer, stops without polling
        // again.
        EXPECT_EQ(s.window.polls, polls + 1) << "quiet " << quiet;
        EXPECT_EQ(s.listPt(), 1);
        EXPECT_EQ(s.engine.PList.size(), 24u);
    }
}

// The shape of every handler: the work-steps text first, then the operation,
// then the handler's own disables, the history line, the snapshot with the
// display, and the work-steps text emptied last.
struct ShapeCase {
    const char* name;
    Control button;
    // The buttons this command must close, in any order. A generation row needs at least one,
    // because the test reads front().
    std::vector<Control> closes;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class HandlerShape : public ::testing::TestWithParam<ShapeCase> {};

// Turns the window's log into strings and compares positions in it. Each lookup gives the first
// match, so a check speaks about the first time an event happens.
TEST_P(HandlerShape, StepsInOrder) {
    const ShapeCase& c = GetParam();
    Session s;
    const bool generation = c.button == Control::sbPM || c.button == Control::sbPM2;
    if (!generation) s.click(Control::sbPM);
    s.window.log.clear();
    s.click(c.button);
    const std::vector<std::string> t = s.window.trail();
    auto at = [&](const std::string& what) {
        const auto it = std::find(t.begin(), t.end(), what);
        // A missing event is reported here and yields t.size(), so the test goes on and the
        // position checks that need it early fail too.
        EXPECT_NE(it, t.end()) << what;
        return it - t.begin();
    };
    // Where the operation's busy state begins.
    const auto opBegins = std::find_if(t.begin(), t.end(),
                                       [](const std::string& e) {
                                           return e == "label \"処理\"" || e == "label \"抽出\"";
                                       }) -
                          t.begin();
    const auto history = at("history line");
    const auto shown = at("show results");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front().rfind("steps ", 0), 0u) << t.front();
    EXPECT_EQ(t.back(), "steps \"\"");
    // Position 0 is the work-steps text, so the engine's own label may only come later.
    EXPECT_LT(0, opBegins);
    EXPECT_LT(opBegins, history);
    EXPECT_LT(history, shown);
    // The results panel is cleared by the display, and by a generation as it starts.
    EXPECT_EQ(std::count(t.begin(), t.end(), "clear results"), generation ? 2 : 1);
    if (generation) {
        // The history line comes before the buttons open.
        EXPECT_LT(history, at("enable SBinit 1"));
        EXPECT_LT(at("arrows 1"),
                  at("enable " + std::string(ControlName(c.closes.front())) + " 0"));
    } else {
        // No button opens.
        for (const std::string& e : t) EXPECT_NE(e.substr(e.size() - 2), " 1") << e;
    }
    for (Control closed : c.closes) {
        const auto off = at("enable " + std::string(ControlName(closed)) + " 0");
        // The buttons close only once the operation has begun.
        EXPECT_LT(opBegins, off) << ControlName(closed);
        // A generation writes its history line first and then opens the buttons, so its closings
        // come after that line. For an operation they come before it.
        if (!generation) {
            EXPECT_LT(off, history) << ControlName(closed);
        }
        EXPECT_LT(off, shown) << ControlName(closed);
    }
    // Exactly the listed buttons close, in any order, besides the input area
    // that a generation closes. (The generation re-reads "ABCD" with count 4,
    // which leaves both generation buttons enabled first.)
    std::vector<std::string> offs;
    // Gathers every disable in the log, repeated ones included, so a button closed twice or closed
    // without being listed makes the comparison fail.
    for (const std::string& e : t) {
        if (e.rfind("enable ", 0) == 0 && e.substr(e.size() - 2) == " 0" && e != "enable Panel7 0")
            offs.push_back(e);
    }
    std::vector<std::string> expected;
    for (Control closed : c.closes)
        expected.push_back("enable " + std::string(ControlName(closed)) + " 0");
    // Both lists are sorted because only the set of closed buttons is fixed, not the order in
    // which a handler closes them.
    std::sort(offs.begin(), offs.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offs, expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HandlerShape, ::testing::Values(
    ShapeCase{"PM",  Control::sbPM,  {Control::sbPM2}},
    ShapeCase{"PM2", Control::sbPM2, {Control::sbPM, Control::sbNon}},
    ShapeCase{"com", Control::sbcom, {Control::sbFuk, Control::sbCir, Control::sbJuz, Control::sbNon, Control::sbAdj, Control::sbawy}},
    ShapeCase{"Cir", Control::sbCir, {Control::sbFuk, Control::sbCir, Control::sbNon}},
    ShapeCase{"Juz", Control::sbJuz, {Control::sbFuk, Control::sbCir, Control::sbJuz, Control::sbNon}},
    ShapeCase{"Fuk", Control::sbFuk, {Control::sbCir, Control::sbJuz, Control::sbNon, Control::sbFuk}},
    ShapeCase{"DIC", Control::sbDIC, {}},
    ShapeCase{"One", Control::sbOne, {}},
    ShapeCase{"All", Control::sbAll, {}},
    ShapeCase{"Non", Control::sbNon, {}},
    ShapeCase{"Adj", Control::sbAdj, {}},
    ShapeCase{"awy", Control::sbawy, {}}
), CaseName());
// clang-format on

// A generation the engine refuses (too little memory) is reported by the
// engine and leaves the input phase as it was.
TEST(Handlers, RefusedGenerationStaysInTheInputPhase) {
    Session s;
    // Eight letters make 40,320 permutations, far more than this little memory allows, so the
    // engine gives up with a warning and asks no question.
    s.window.memory = 64;
    s.type(u"ABCDEFGH");
    s.clickCount(8);
    s.click(Control::sbPM);
    EXPECT_EQ(s.window.warnings.size(), 1u);
    EXPECT_EQ(s.listPt(), -1);
    EXPECT_TRUE(s.engine.PList.empty());
    EXPECT_TRUE(s.window.history.empty());
    EXPECT_TRUE(s.window.enabled[Control::Panel7]);
    // The click pressed the button, so a refusal must release it just as an interruption does.
    EXPECT_FALSE(s.window.down[Control::sbPM]);
    EXPECT_TRUE(s.window.enabled[Control::sbPM]);
    EXPECT_TRUE(s.window.workSteps.empty());
    EXPECT_TRUE(s.window.idle());
}

TEST(Handlers, RefusedOperationRecordsNothing) {
    Session s;
    s.click(Control::sbPM);
    // Lowered only after the generation, so that a list of 24 entries exists and the refusal hits
    // the sort alone.
    s.window.memory = 16;
    s.click(Control::sbDIC);
    EXPECT_EQ(s.window.warnings.size(), 1u);
    EXPECT_EQ(s.listPt(), 0);
    EXPECT_EQ(s.window.history.size(), 1u);
    EXPECT_EQ(s.engine.PList.size(), 24u);
    EXPECT_EQ(s.window.resultsLines, 24);
    EXPECT_TRUE(s.window.workSteps.empty());
}

TEST(Handlers, MaskingTurnsMaskedModeOnBeforeTheDisplay) {
    Session s;
    s.click(Control::sbPM);
    // Drops the colour event of the generation's display; otherwise the log would hold two and
    // hide when the mode changed.
    s.window.log.clear();
    s.click(Control::sbFuk);
    // The display sets the colour once: already red.
    EXPECT_EQ(s.window.logOf({Ev::ResultsColour}),
              (std::vector<Event>{{Ev::ResultsColour, Packed(clRed)}}));
    // The snapshot records the buttons with the masking step's disables.
    EXPECT_EQ(s.snapshot(1).buttons, Open({Control::sbcom, Control::sbDIC, Control::sbOne,
                                           Control::sbAll, Control::sbAdj, Control::sbawy}));
}

TEST(Handlers, CircularThenSingleKeepsTheDisables) {
    Session s;
    s.click(Control::sbPM);
    s.click(Control::sbCir);
    // Removing duplicates closes no buttons itself, so the three found disabled below are those of
    // the circular step. They must survive a later step that has no reason to touch them.
    s.click(Control::sbOne);
    EXPECT_EQ(s.listPt(), 2);
    EXPECT_FALSE(s.window.enabled[Control::sbCir]);
    EXPECT_FALSE(s.window.enabled[Control::sbFuk]);
    EXPECT_FALSE(s.window.enabled[Control::sbNon]);
    // ABCD, count 4: six circular arrangements.
    EXPECT_EQ(s.engine.PList.size(), 6u);
    EXPECT_EQ(s.window.history[2], HistoryLine(Control::sbOne, u"      6"));
}

}  // namespace
}  // namespace narabio::testing
