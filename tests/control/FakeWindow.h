/*
 * Runs the command layer and the engine against plain memory, so that a test can script the user's
 * input and then read back what was shown. Session owns the window, the engine and the commands
 * and turns a click into the matching handler call; the handlers and the engine come back through
 * the overrides of FakeWindow. Those overrides keep public fields up to date, and many also append
 * to one of two logs: calls holds typed records, trail holds short strings. Order can be compared
 * within one log but not between the two, because they share no index.
 */
#pragma once

// A stand-in for the main window: it keeps the state of every control the
// command layer touches, scripts F1 presses and answers, and forwards edits of
// the source text to the command layer the way the real edit does.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "control/Commands.h"
#include "control/ControlWindow.h"
#include "engine/Engine.h"

namespace narabio::control_test {

// UTF-16 to UTF-8 for failure messages.
inline std::string Utf8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate counts as half of a pair only when a low one follows. The size test
        // stands before s[i + 1], so a string that ends in a high surrogate is not read past its
        // end.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, which then takes the four-byte branch below.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Kana, kanji and the U+3000 filler of the captions take three bytes: U+3000 becomes
            // E3 80 80.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The button captions of the window. U+3000 fills the shorter words.
inline std::u16string CaptionOf(Control c) {
    // There is no default label, so a compiler can warn about a Control without a caption; the
    // return after the switch serves values outside the enumeration. The fillers are part of the
    // result and reach HistoryLine untrimmed.
    switch (c) {
        case Control::Panel7:
            return u"";
        case Control::sbPM:
            return u"順\u3000\u3000列\u3000";
        case Control::sbPM2:
            return u"重複順列\u3000";
        case Control::sbcom:
            return u"組合せ化\u3000";
        case Control::sbCir:
            return u"円順列化\u3000";
        case Control::sbJuz:
            return u"数珠順列化";
        case Control::sbFuk:
            return u"文字覆面化";
        case Control::sbDIC:
            return u"辞書順整列";
        case Control::sbOne:
            // Two half-width spaces and one U+3000 bring three characters to the width of five
            // full-width cells, the same as the other generation and operation captions.
            return u"単 一 化\u3000";
        case Control::sbAll:
            return u"全文字使用";
        case Control::sbNon:
            return u"完全不一致";
        case Control::sbAdj:
            return u"同文字隣接";
        case Control::sbawy:
            return u"同文字分離";
        case Control::SBinit:
            return u"初期化";
        case Control::sbUndo:
            return u"戻る";
        case Control::SBCopyAll:
            return u"順列コピー";
    }
    return u"?";
}

// These names become part of the trail strings, as in "enable sbPM 1", so changing one changes
// what a test has to search for.
inline const char* ControlName(Control c) {
    switch (c) {
        case Control::Panel7:
            return "Panel7";
        case Control::sbPM:
            return "sbPM";
        case Control::sbPM2:
            return "sbPM2";
        case Control::sbcom:
            return "sbcom";
        case Control::sbCir:
            return "sbCir";
        case Control::sbJuz:
            return "sbJuz";
        case Control::sbFuk:
            return "sbFuk";
        case Control::sbDIC:
            return "sbDIC";
        case Control::sbOne:
            return "sbOne";
        case Control::sbAll:
            return "sbAll";
        case Control::sbNon:
            return "sbNon";
        case Control::sbAdj:
            return "sbAdj";
        case Control::sbawy:
            return "sbawy";
        case Control::SBinit:
            return "SBinit";
        case Control::sbUndo:
            return "sbUndo";
        case Control::SBCopyAll:
            return "SBCopyAll";
    }
    return "?";
}

inline void PrintTo(Control c, std::ostream* os) { *os << ControlName(c); }

// The ten buttons that work on an existing list. The two generation buttons are left out because
// they make the list, so a loop over this array never replaces it.
inline constexpr Control kOperationButtons[] = {
    Control::sbcom, Control::sbCir, Control::sbJuz, Control::sbFuk, Control::sbDIC,
    Control::sbOne, Control::sbAll, Control::sbNon, Control::sbAdj, Control::sbawy,
};

// The FakeWindow constructor seeds its maps from this array. A Control left out here would make
// enabled.at and down.at throw until something sets it.
inline constexpr Control kAllControls[] = {
    Control::Panel7, Control::sbPM,   Control::sbPM2,  Control::sbcom,
    Control::sbCir,  Control::sbJuz,  Control::sbFuk,  Control::sbDIC,
    Control::sbOne,  Control::sbAll,  Control::sbNon,  Control::sbAdj,
    Control::sbawy,  Control::SBinit, Control::sbUndo, Control::SBCopyAll,
};

// Calls of interest for the order of the display steps.
enum class Call {
    // PrintTo for Record uses the numeric value of these enumerators as an index into its names
    // array, so a new entry needs its name at the same position there.
    ClearResults,
    ResultsColor,
    StepLabel,
    F1Hint,
    Cursor,
    PleaseWait,
    ProcessPending,
    ShowResults,
    Warning,
    Beep,
    WorkSteps,
};

// One logged call. The value holds a flag or a line count and the text holds a label or a message;
// what a call has no use for stays 0 or empty.
struct Record {
    // The defaults let a record be built from the call alone, as for Beep, or from the call and a
    // value, as for Cursor.
    Record(Call c, std::int64_t v = 0, std::u16string t = {})
        : call(c), value(v), text(std::move(t)) {}
    Call call;
    std::int64_t value = 0;
    std::u16string text;
    // Equality covers all three fields, so an expected record has to give the text as well as the
    // call and the value.
    bool operator==(const Record&) const = default;
};

inline void PrintTo(const Record& r, std::ostream* os) {
    // Same order and same number of entries as Call; the index below is not checked.
    static const char* const names[] = {
        "ClearResults",   "ResultsColor", "StepLabel", "F1Hint", "Cursor",   "PleaseWait",
        "ProcessPending", "ShowResults",  "Warning",   "Beep",   "WorkSteps"};
    *os << names[static_cast<int>(r.call)] << "(" << r.value;
    // The text appears only when there is one: StepLabel with value 0 and text AB prints as
    // StepLabel(0, "AB"), while a beep prints as Beep(0).
    if (!r.text.empty()) *os << ", \"" << Utf8(r.text) << "\"";
    *os << ")";
}

class FakeWindow : public ControlWindow {
  public:
    // Every control starts enabled and released. Session then brings the flags to the input phase
    // through the command layer itself.
    FakeWindow() {
        for (Control c : kAllControls) {
            enabled[c] = true;
            down[c] = false;
        }
        countEnabled.fill(true);
        countColour.fill(clBlack);
    }

    // ---- script ----
    std::u16string source = u"ABCD";
    // The count button that is pressed. Holding a single number means that no two count buttons
    // can be down together; with the source ABCD, a new window is ready for permutations of all
    // four letters.
    int downButton = 4;
    // 2 to the 40th by default, so a test that wants the engine to refuse for lack of memory has
    // to lower it.
    std::uint64_t memory = std::uint64_t{1} << 40;
    std::set<std::int64_t> pressBeforePoll;  // F1 goes down just before these polls (1-based)
    std::deque<bool> answers;                // answers to "中断します", in order
    // Used once the answers queue is empty, so a test that queues nothing gets OK for each
    // question.
    bool defaultAnswer = true;
    bool latched = false;
    std::u16string separator = u",";
    std::optional<std::int64_t> resultsCapacity;  // lines the results panel can take
    Commands* commands = nullptr;                 // receives the edit's change handling
    std::uint32_t quiet = 0;                      // quietPolls; pressBeforePoll counts reads

    // ---- state ----
    std::map<Control, bool> enabled;
    std::map<Control, bool> down;
    // Slot 0 exists only so that a button number can serve directly as the index; the constructor
    // fills it along with the rest.
    std::array<bool, 11> countEnabled{};  // index 1..10
    std::array<Rgb, 11> countColour{};
    bool arrowsVisible = true;
    std::u16string workSteps;
    std::vector<std::u16string> workStepsSet;  // every text written to Label2
    bool pleaseWaitVisible = false;
    std::vector<std::u16string> history;
    EntryList results;
    std::int64_t resultsLines = 0;
    Rgb resultsColour = clBlack;
    int progressMax = 0;
    int progressPos = 0;
    std::u16string stepLabel;
    bool f1HintVisible = false;
    bool busyCursor = false;
    std::int64_t polls = 0;
    int beeps = 0;
    std::vector<std::u16string> questions;
    std::vector<std::u16string> warnings;
    std::vector<Record> calls;
    // The changes of enabled flags, pressed states, the pictures, the panels
    // and the labels, in the order they were made ("enable SBinit 1").
    std::vector<std::string> trail;

    // ---- helpers ----
    void pressF1AtPoll(std::int64_t afterNow) { pressBeforePoll.insert(polls + afterNow); }
    // True when none of the four signs of running work is left on. The progress position is not
    // part of it, so a test has to check that separately.
    bool idle() const {
        return !f1HintVisible && stepLabel.empty() && !busyCursor && !pleaseWaitVisible;
    }
    // Only the two generation buttons count as lying on Panel7 here; the count buttons have their
    // own test in countReachable.
    bool inInputArea(Control c) const { return c == Control::sbPM || c == Control::sbPM2; }
    // Whether the user can click the control now.
    bool reachable(Control c) const {
        // A control's own flag is not enough for the input area: with Panel7 disabled, sbPM stays
        // out of reach even while enabled[sbPM] is true. controlEnabled reports the own flag
        // alone.
        if (!enabled.at(c)) return false;
        return !inInputArea(c) || enabled.at(Control::Panel7);
    }
    // The index is not checked, so i has to be a button number from 1 to 10.
    bool countReachable(int i) const { return countEnabled[i] && enabled.at(Control::Panel7); }

    // ---- WindowOps ----
    void setProgressMax(int maximum) override { progressMax = maximum; }
    void setProgressPosition(int position) override { progressPos = position; }
    void setStepLabel(std::u16string_view text) override {
        // The label goes into both logs, so it can be ordered against the typed calls and against
        // the enable and history entries of the trail.
        stepLabel = text;
        add(Call::StepLabel, 0, text);
        trail.push_back("label \"" + Utf8(text) + "\"");
    }
    void setF1HintVisible(bool visible) override {
        f1HintVisible = visible;
        add(Call::F1Hint, visible);
    }
    void setBusyCursor(bool busy) override {
        busyCursor = busy;
        add(Call::Cursor, busy);
    }
    void processPendingMessages() override { add(Call::ProcessPending); }
    bool readF1Latch() override {
        // Counting comes before the lookup, which makes the poll numbers 1-based: pressF1AtPoll(3)
        // after 7 reads stores 10 and takes effect at the third read from now.
        ++polls;
        if (pressBeforePoll.count(polls)) latched = true;
        // Reading clears the latch, so one press is reported once and the next read returns false
        // unless another press is scripted.
        const bool was = latched;
        latched = false;
        return was;
    }
    void beep() override {
        ++beeps;
        add(Call::Beep);
    }
    std::uint32_t quietPolls() override { return quiet; }
    bool askWarning(std::u16string_view text) override {
        // The question is kept before the answer is chosen, so questions also counts those
        // answered by the default. It is not entered in calls or trail.
        questions.emplace_back(text);
        bool ok = defaultAnswer;
        if (!answers.empty()) {
            ok = answers.front();
            answers.pop_front();
        }
        return ok;
    }
    void showWarning(std::u16string_view text) override {
        warnings.emplace_back(text);
        add(Call::Warning, 0, text);
    }
    std::u16string sourceText() override { return source; }
    void setSourceText(std::u16string_view text) override {
        // Compared before the assignment, because afterwards the two would be equal. Setting the
        // same text again must not count as an edit.
        const bool changed = source != text;
        source = text;
        // The new text is already stored, so a handler that asks for sourceText sees it. Without a
        // command layer attached the text is only stored.
        if (changed && commands) commands->Edit1Change();
    }
    bool countButtonDown(int i) override { return i == downButton; }
    void setPMEnabled(bool e) override {
        // Writes the same map and the same trail text as setControlEnabled does for sbPM, so a
        // test need not know which of the two routes was taken.
        enabled[Control::sbPM] = e;
        note("enable sbPM", e);
    }
    void setPM2Enabled(bool e) override {
        enabled[Control::sbPM2] = e;
        note("enable sbPM2", e);
    }
    void clearResults() override {
        // The list and the line count are reset together, because resultsLineCount answers from
        // the count and not from the list.
        results = EntryList();
        resultsLines = 0;
        add(Call::ClearResults);
        trail.emplace_back("clear results");
    }
    std::uint64_t availableMemory() override { return memory; }

    // ---- ControlWindow ----
    void setControlEnabled(Control c, bool e) override {
        // operator[] adds a missing key, while controlEnabled below uses at and throws for one.
        enabled[c] = e;
        note(std::string("enable ") + ControlName(c), e);
    }
    bool controlEnabled(Control c) override { return enabled.at(c); }
    void setControlDown(Control c, bool d) override {
        down[c] = d;
        note(std::string("down ") + ControlName(c), d);
    }
    bool controlDown(Control c) override { return down.at(c); }
    std::u16string caption(Control c) override { return CaptionOf(c); }
    void setCountButtonEnabled(int i, bool e) override { countEnabled.at(i) = e; }
    void setCountButtonColor(int i, Rgb colour) override { countColour.at(i) = colour; }
    void setDoubleArrowsVisible(bool visible) override {
        arrowsVisible = visible;
        note("arrows", visible);
    }
    void setWorkSteps(std::u16string_view text) override {
        workSteps = text;
        // workSteps holds only the latest text; this vector also keeps the writes that empty it,
        // so a test can see a text that has already gone.
        workStepsSet.emplace_back(text);
        add(Call::WorkSteps, 0, text);
        trail.push_back("steps \"" + Utf8(text) + "\"");
    }
    void setPleaseWaitVisible(bool visible) override {
        pleaseWaitVisible = visible;
        add(Call::PleaseWait, visible);
    }
    void appendHistoryLine(std::u16string_view line) override {
        history.emplace_back(line);
        trail.emplace_back("history line");
    }
    std::u16string historyLine(int index) override {
        return history.at(static_cast<std::size_t>(index));
    }
    int historyLineCount() override { return static_cast<int>(history.size()); }
    void deleteHistoryLine(int index) override {
        // The index has to name an existing line: erase does not check it, unlike historyLine,
        // which throws.
        history.erase(history.begin() + static_cast<std::ptrdiff_t>(index));
        trail.emplace_back("history delete");
    }
    void clearHistoryPanel() override {
        history.clear();
        trail.emplace_back("history clear");
    }
    void setResultsColor(Rgb colour) override {
        resultsColour = colour;
        // The log tells only red from not red; the exact colour is in resultsColour.
        add(Call::ResultsColor, colour == clRed ? 1 : 0);
    }
    void showResults(const EntryList& list) override {
        results = list;
        resultsLines = static_cast<std::int64_t>(list.size());
        // The panel may hold fewer lines than the list has entries: with a capacity of 100 and 120
        // entries, results keeps all 120 while the line count and the logged value are 100.
        if (resultsCapacity && resultsLines > *resultsCapacity) resultsLines = *resultsCapacity;
        add(Call::ShowResults, resultsLines);
        trail.emplace_back("show results");
    }
    std::int64_t resultsLineCount() override { return resultsLines; }
    std::u16string thousandsSeparator() override { return separator; }

  private:
    // Adds the flag as a final " 1" or " 0", so note("arrows", true) leaves "arrows 1" in the
    // trail.
    void note(std::string what, bool on) { trail.push_back(what + (on ? " 1" : " 0")); }
    void add(Call call, std::int64_t value = 0, std::u16string_view text = {}) {
        // The view is copied into a string, so the record stays valid after the caller's text is
        // gone.
        calls.push_back(Record{call, value, std::u16string(text)});
    }
};

// The window, the engine and the command layer, started the way the program
// starts: input phase, then the source edit takes the focus.
class Session {
  public:
    // The declaration order is also the construction order: the engine needs the window, and the
    // commands need both.
    FakeWindow window;
    Engine engine{window};
    Commands commands{engine, window};

    Session() {
        // Set before the start-up calls, so that a change of the source text made by them would
        // already reach Edit1Change.
        window.commands = &commands;
        commands.DisableWorkButtons();
        commands.ResetAll();
        commands.Edit1Enter();
    }

    // A click as the user makes it: a generation button is left pressed before
    // its handler runs.
    void click(Control c) {
        // The handler runs whether or not the button is enabled. A test that wants to act only as
        // a user could has to ask window.reachable first.
        switch (c) {
            case Control::sbPM:
                window.down[c] = true;
                commands.sbPMClick();
                break;
            case Control::sbPM2:
                window.down[c] = true;
                commands.sbPM2Click();
                break;
            case Control::sbcom:
                commands.sbcomClick();
                break;
            case Control::sbCir:
                commands.sbCirClick();
                break;
            case Control::sbJuz:
                commands.sbJuzClick();
                break;
            case Control::sbFuk:
                commands.sbFukClick();
                break;
            case Control::sbDIC:
                commands.sbDICClick();
                break;
            case Control::sbOne:
                commands.sbOneClick();
                break;
            case Control::sbAll:
                commands.sbAllClick();
                break;
            case Control::sbNon:
                commands.sbNonClick();
                break;
            case Control::sbAdj:
                commands.sbAdjClick();
                break;
            case Control::sbawy:
                commands.sbawyClick();
                break;
            case Control::SBinit:
                commands.SBinitClick();
                break;
            case Control::sbUndo:
                commands.sbUndoClick();
                break;
            // Neither has a handler here, so a click on them leaves everything as it was.
            case Control::Panel7:
            case Control::SBCopyAll:
                break;
        }
    }
    void clickCount(int i) {
        // The button goes down before the handler runs, because countButtonDown answers from this
        // number.
        window.downButton = i;
        commands.sbNoClick();
    }
    void type(std::u16string_view text) { window.setSourceText(text); }
    // Source text and count, then one generation.
    void generate(std::u16string_view text, int count, bool withRepetition) {
        type(text);
        clickCount(count);
        click(withRepetition ? Control::sbPM2 : Control::sbPM);
    }

    Tbuttonstate buttons() {
        Tbuttonstate s;
        commands.GetButtonState(s);
        return s;
    }
    std::vector<std::u16string> list() const { return engine.PList.entries(); }
    int listPt() const { return commands.ListPt; }
};

// Names the enabled buttons of a state, for readable failures.
inline std::string Describe(const Tbuttonstate& s) {
    std::string out = "{";
    // The flags and the names run in parallel and the loop bound of 10 fits both; a new button
    // needs all three changed.
    const bool flags[] = {s.com, s.cir, s.juz, s.fuk, s.dic, s.one, s.all, s.non, s.adj, s.awy};
    const char* const names[] = {"com", "cir", "juz", "fuk", "dic",
                                 "one", "all", "non", "adj", "awy"};
    for (int i = 0; i < 10; ++i) {
        // A size above 1 means that a name already follows the brace, so spaces stand only between
        // names: {com dic}, and {} for no button.
        if (flags[i]) out += std::string(out.size() > 1 ? " " : "") + names[i];
    }
    return out + "}";
}

inline void PrintTo(const Tbuttonstate& s, std::ostream* os) { *os << Describe(s); }

// A state with exactly the listed buttons enabled.
inline Tbuttonstate Open(std::initializer_list<Control> open) {
    // Starts from the default state and only ever sets flags to true.
    Tbuttonstate s;
    for (Control c : open) {
        switch (c) {
            case Control::sbcom:
                s.com = true;
                break;
            case Control::sbCir:
                s.cir = true;
                break;
            case Control::sbJuz:
                s.juz = true;
                break;
            case Control::sbFuk:
                s.fuk = true;
                break;
            case Control::sbDIC:
                s.dic = true;
                break;
            case Control::sbOne:
                s.one = true;
                break;
            case Control::sbAll:
                s.all = true;
                break;
            case Control::sbNon:
                s.non = true;
                break;
            case Control::sbAdj:
                s.adj = true;
                break;
            case Control::sbawy:
                s.awy = true;
                break;
            // Controls without a flag in the state are ignored, so Open({Control::sbPM}) equals
            // Open({}).
            default:
                break;
        }
    }
    return s;
}

inline Tbuttonstate AllOpen() {
    // The values are positional, one for each of the ten flags that Describe lists.
    return Tbuttonstate{true, true, true, true, true, true, true, true, true, true};
}

// " " + caption + " " + count field.
inline std::u16string HistoryLine(Control c, std::u16string_view countField) {
    // The count field is taken as it is, so the caller supplies its padding: sbNon with six spaces
    // and a 0 gives a space, the caption, seven spaces and the 0.
    return u" " + CaptionOf(c) + u" " + std::u16string(countField);
}

}  // namespace narabio::control_test
