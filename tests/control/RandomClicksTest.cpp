// Long random click sequences, made the way a user makes them: only what is
// reachable is clicked, F1 is pressed now and then during a step. After every
// click the history, the snapshots, the work list, the display and the
// buttons must agree with each other and with a small model of the rules.

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTest.h"

namespace narabio::testing {
namespace {

// What a successful step closes.
Tbuttonstate Closing(const Tbuttonstate& before, Control step) {
    // Flags are only ever cleared here, so a closed button stays closed until an undo or a reset
    // drops the state that closed it. Steps without a case return the state unchanged.
    Tbuttonstate s = before;
    switch (step) {
        case Control::sbcom:
            s.fuk = s.cir = s.juz = s.non = s.adj = s.awy = false;
            break;
        case Control::sbCir:
            // Leaves juz as it was, while sbJuz clears cir: the two steps can follow each other in
            // one order only.
            s.fuk = s.cir = s.non = false;
            break;
        case Control::sbJuz:
            s.fuk = s.cir = s.juz = s.non = false;
            break;
        case Control::sbFuk:
            s.cir = s.juz = s.non = s.fuk = false;
            break;
        default:
            break;
    }
    return s;
}

// Drives one Session and keeps model_ beside it, a stack of the button states expected after each
// recorded step. A click updates the model from the rules, and check() then compares it with the
// session.
class RandomUser {
  public:
    // The percentages share one roll of 100 per step, and what they leave over goes to operations.
    // The seed makes a run repeatable with the same standard library.
    RandomUser(unsigned seed, int resetPercent, int undoPercent, std::uint32_t quiet = 0)
        : rng_(seed), resetPercent_(resetPercent), undoPercent_(undoPercent) {
        s_.window.quiet = quiet;
    }

    int refusedFull() const { return refusedFull_; }

    void run(int clicks) {
        for (int i = 0; i < clicks; ++i) {
            step();
            check(i);
            // An ASSERT in check() leaves only check() itself, so the loop has to stop here;
            // otherwise later clicks would run on a model that no longer matches.
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Guards against a run that passes by doing next to nothing: 3000 clicks must complete
        // more than 300 steps.
        EXPECT_GT(completedSteps_, clicks / 10);
        EXPECT_GT(interrupted_, 0);
        EXPECT_GT(undos_, 0);
    }

  private:
    // Gives 0 to n - 1. n must be at least 1, so callers test their vectors for emptiness first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }

    void maybePressF1() {
        // The step ahead polls at most a few hundred times; a press past its
        // last poll stays for a later one.
        if (chance(12)) {
            // With 24 entries the poll number lies between 1 and 32. The added 8 keeps the range
            // valid for an empty list, giving 1 to 8.
            s_.window.pressF1AtPoll(1 + pick(static_cast<int>(s_.engine.PList.size()) + 8));
            // Each press queues one answer; an answer that is not used yet waits along with its
            // press.
            s_.window.answers.push_back(chance(70));
        }
    }

    void step() {
        ScriptedControlWindow& w = s_.window;
        // Typing and count clicks never reach click(), so without the reset the trace would name
        // an older button.
        lastClick_.reset();
        if (w.enabled[Control::Panel7]) {
            inputStep();
            return;
        }
        std::vector<Control> choices;
        for (Control c : kOperationButtons) {
            if (w.reachable(c)) choices.push_back(c);
        }
        // With 8 and 17, rolls 0 to 7 reset, 8 to 24 undo and 25 to 99 run an operation. A roll
        // whose button is unreachable falls through to the next branch.
        const int r = pick(100);
        if (r < resetPercent_ && w.reachable(Control::SBinit)) {
            click(Control::SBinit);
        } else if (r < resetPercent_ + undoPercent_ && w.reachable(Control::sbUndo)) {
            click(Control::sbUndo);
        } else if (!choices.empty()) {
            maybePressF1();
            click(choices[static_cast<std::size_t>(pick(static_cast<int>(choices.size())))]);
        } else {
            // No operation is reachable, so an undo brings back an earlier state and keeps the run
            // from getting stuck.
            click(Control::sbUndo);
        }
    }

    void inputStep() {
        static const std::u16string texts[] = {u"ABCD", u"ABC", u"AAB", u"AB",  u"",
                                               u"ABCA", u"BCA", u"A",   u"ABAB"};
        ScriptedControlWindow& w = s_.window;
        // A fifth of the turns type a text, a fifth choose a count, and the rest try to generate a
        // list.
        const int r = pick(100);
        if (r < 20) {
            s_.type(texts[pick(static_cast<int>(std::size(texts)))]);
            return;
        }
        if (r < 40) {
            std::vector<int> counts;
            for (int i = 1; i <= 5; ++i) {
                if (w.countReachable(i)) counts.push_back(i);
            }
            if (!counts.empty())
                s_.clickCount(
                    counts[static_cast<std::size_t>(pick(static_cast<int>(counts.size())))]);
            return;
        }
        std::vector<Control> gens;
        for (Control c : {Control::sbPM, Control::sbPM2}) {
            if (w.reachable(c)) gens.push_back(c);
        }
        if (gens.empty()) {
            // Neither generator is reachable with the present input; a new text lets a later turn
            // go on.
            s_.type(u"ABC");
            return;
        }
        maybePressF1();
        click(gens[static_cast<std::size_t>(pick(static_cast<int>(gens.size())))]);
    }

    void click(Control c) {
        ScriptedControlWindow& w = s_.window;
        const int before = s_.listPt();
        const std::size_t questions = w.questions.size();
        const std::size_t warnings = w.warnings.size();
        // Operations other than sbDIC must not be recorded while the panel shows no lines.
        const bool needsList = c != Control::sbDIC && c != Control::SBinit &&
                               c != Control::sbUndo && c != Control::sbPM && c != Control::sbPM2;
        const bool panelEmpty = w.resultsLines == 0;
        // Taken before the click, to prove afterwards that a refused or interrupted step left the
        // list alone.
        const EntryList listBefore = s_.engine.PList;
        const Tbuttonstate buttonsBefore = s_.buttons();
        lastClick_ = c;
        s_.click(c);
        const int after = s_.listPt();

        if (c == Control::SBinit) {
            model_.clear();
        } else if (c == Control::sbUndo) {
            ++undos_;
            // pop_back on an empty vector is undefined, hence the test.
            if (!model_.empty()) model_.pop_back();
        } else if (c == Control::sbPM || c == Control::sbPM2) {
            // Generators are clicked only while there is no history, so success gives index 0 and
            // an interruption leaves -1.
            if (after == 0) {
                // letterno 3 with useno 3 opens all and non; 4 with 3 closes both. sbPM2 closes
                // non in either case.
                const bool gated = s_.engine.letterno <= s_.engine.useno;
                Tbuttonstate open = AllOpen();
                open.all = open.non = gated;
                if (c == Control::sbPM2) open.non = false;
                model_ = {open};
                ++completedSteps_;
            } else {
                ++interrupted_;
                EXPECT_EQ(after, -1);
                model_.clear();
            }
        } else if (after == before + 1) {
            EXPECT_FALSE(needsList && panelEmpty) << "a step ran on an empty panel";
            // Derived from the model's own last state, not from the session's buttons, so the
            // later comparison is independent. The model is not empty here, because operations are
            // clicked only once a list has been recorded.
            model_.push_back(Closing(model_.back(), c));
            EXPECT_EQ(w.history.back(),
                      HistoryLine(c, FormatCount(s_.engine.PList.size(), w.separator)));
            ++completedSteps_;
        } else {
            // Nothing recorded: an empty panel or an interruption. Either way
            // nothing changed.
            EXPECT_EQ(after, before);
            // Index 100 is the last one, so a full history holds 101 entries. An empty panel takes
            // precedence: the step is then refused without the full-history warning.
            const bool full = before == 100 && !(needsList && panelEmpty);
            EXPECT_TRUE(panelEmpty || w.questions.size() > questions || full);
            if (w.questions.size() > questions) ++interrupted_;
            if (full) {
                ++refusedFull_;
                EXPECT_EQ(w.warnings.size(), warnings + 1);
                EXPECT_EQ(w.warnings.back(), kHistoryFullText);
            } else {
                EXPECT_EQ(w.warnings.size(), warnings);
            }
            EXPECT_EQ(s_.engine.PList.entries(), listBefore.entries());
            EXPECT_EQ(s_.buttons(), buttonsBefore);
        }
    }

    // The size assertions come first because the loop below indexes both histories up to pt, where
    // -1 means empty.
    void check(int click) {
        ScriptedControlWindow& w = s_.window;
        Commands& cmd = s_.commands;
        const int pt = cmd.ListPt();
        SCOPED_TRACE(::testing::Message() << "click " << click << ": "
                                          << (lastClick_ ? ControlName(*lastClick_) : "input"));
        ASSERT_GE(pt, -1);
        ASSERT_LE(pt, 100);
        ASSERT_EQ(static_cast<int>(w.history.size()), pt + 1);
        ASSERT_EQ(cmd.history().size(), pt + 1);
        ASSERT_EQ(static_cast<int>(model_.size()), pt + 1);
        // The panel shows each snapshot's line: its command and its count.
        for (int k = 0; k <= pt; ++k) {
            const Snapshot& snapshot = cmd.history()[k];
            ASSERT_NE(snapshot.command, nullptr) << k;
            EXPECT_EQ(w.history[static_cast<std::size_t>(k)],
                      HistoryLineOf(*snapshot.command, snapshot.entries.size(), w.separator))
                << k;
        }
        EXPECT_EQ(w.resultsLineCount(), static_cast<std::int64_t>(s_.engine.PList.size()));
        EXPECT_TRUE(w.workSteps.empty());
        EXPECT_TRUE(w.idle());
        EXPECT_EQ(w.progressPos, 0);
        EXPECT_EQ(w.enabled[Control::Panel7], pt == -1);
        EXPECT_EQ(w.enabled[Control::sbUndo], pt >= 0);
        EXPECT_EQ(w.enabled[Control::SBinit], pt >= 0);
        EXPECT_EQ(w.arrowsVisible, pt >= 0);
        // The masked mode must follow the history: once an undo removes the last sbFuk line,
        // InFukumen has to be false again.
        bool maskingRecorded = false;
        for (const std::u16string& line : w.history) {
            maskingRecorded =
                maskingRecorded || line.find(CaptionOf(Control::sbFuk)) != std::u16string::npos;
        }
        EXPECT_EQ(s_.engine.InFukumen, maskingRecorded);
        // The colour is set at every display; a reset only empties the panel.
        if (pt >= 0) {
            EXPECT_EQ(w.resultsColour, s_.engine.InFukumen ? clRed : clBlack);
        }
        if (pt == -1) {
            EXPECT_TRUE(s_.engine.PList.empty());
            EXPECT_EQ(s_.buttons(), Tbuttonstate{});
        } else {
            const Snapshot& newest = cmd.history().back();
            const EntryList& top = newest.entries;
            // Must be fatal: std::equal below reads as many words from the second list as the
            // first one has.
            ASSERT_EQ(top.size(), s_.engine.PList.size());
            const auto a = top.words();
            const auto b = s_.engine.PList.words();
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
            // The newest snapshot and the work list must share one storage, not hold equal copies;
            // an empty list is exempt.
            if (!top.empty()) {
                EXPECT_TRUE(top.sharesStorageWith(s_.engine.PList));
            }
            EXPECT_EQ(newest.buttons, s_.buttons());
            // Together with the line above, this ties snapshot, session and model to one state, so
            // an undo must restore the buttons too.
            EXPECT_EQ(s_.buttons(), model_.back());
        }
    }

    std::mt19937 rng_;
    Session s_;
    // Holds one state per history entry, the newest last; empty while the input panel is open.
    std::vector<Tbuttonstate> model_;
    std::optional<Control> lastClick_;
    int completedSteps_ = 0;
    int interrupted_ = 0;
    int undos_ = 0;
    int refusedFull_ = 0;
    int resetPercent_;
    int undoPercent_;
};

class RandomClicks : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomClicks, KeepHistoryListAndButtonsConsistent) {
    RandomUser user(GetParam(), 8, 17);
    user.run(3000);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomClicks, ::testing::Values(1u, 7u, 2024u, 99991u));

// The window promises quiet reads: presses still land, and nothing else changes.
TEST(RandomClicksQuietPolls, KeepHistoryListAndButtonsConsistent) {
    // Same percentages as the seeded runs; only the quiet value of 3 differs.
    RandomUser user(31337u, 8, 17, 3);
    user.run(3000);
}

// Few resets and undos: the history fills up and steps meet the full history.
TEST(RandomClicksLongHistory, RefusesStepsOnAFullHistory) {
    // About 95 of 100 rolls go to operations, so the history grows faster than undos shorten it.
    RandomUser user(4242u, 1, 4);
    user.run(3000);
    // Without this the test could pass without ever meeting a full history.
    EXPECT_GT(user.refusedFull(), 0);
}

}  // namespace
}  // namespace narabio::testing
