#pragma once

// A stand-in for the window the engine works with. The test scripts what the
// user does (the source text, the pressed count button, F1 presses before
// given polls, the answers to the question, the memory figure) and reads what
// the engine did: the state it left on the controls and one log of its calls.
// The command layer's window (ScriptedControlWindow) adds its controls on top.

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/WindowOps.h"

namespace narabio::testing {

// The calls a scripted window logs.
enum class Ev {
    // The engine's window operations.
    ProgressMax,
    ProgressPos,
    StepLabel,
    F1Hint,
    Cursor,
    ProcessPending,
    Poll,  // value: 1 when the latch was set
    Beep,
    Ask,  // value: 1 when answered OK
    Warning,
    SourceWrite,
    PMEnabled,
    PM2Enabled,
    ClearResults,
    // The command layer's.
    Enabled,       // subject: the Control
    Down,          // subject: the Control
    CountEnabled,  // subject: the count button
    CountColour,   // subject: the count button; value: the colour as 0xRRGGBB
    Arrows,
    WorkSteps,
    PleaseWait,
    HistoryAppend,
    HistoryDelete,  // value: the line
    HistoryClear,
    ResultsColour,  // value: the colour as 0xRRGGBB
    ShowResults,    // value: the lines the panel took
};

struct Event {
    Event(Ev k, std::int64_t v = 0, std::u16string_view t = {}, int s = 0)
        : kind(k), value(v), text(t), subject(s) {}
    Ev kind;
    std::int64_t value;
    std::u16string text;
    int subject;
    bool operator==(const Event&) const = default;
};

// "Poll(1)", "StepLabel(0, \"処理\")", "Enabled(sbcom, 0)".
std::string Describe(const Event& e);
void PrintTo(const Event& e, std::ostream* os);

// The log, and what the tests read from it.
class EventLog {
  public:
    std::vector<Event> log;
    bool recordLog = true;  // false: keep the state and the counters only
    std::set<Ev> unlogged;  // kinds that are not logged

    int count(Ev kind) const;
    std::vector<int> values(Ev kind) const;
    std::vector<std::u16string> texts(Ev kind) const;
    // The log with only the kinds given, or without them.
    std::vector<Event> logOf(std::initializer_list<Ev> kinds) const;
    std::vector<Event> logWithout(std::initializer_list<Ev> kinds) const;

  protected:
    void add(Ev kind, std::int64_t value = 0, std::u16string_view text = {}, int subject = 0) {
        if (recordLog && !unlogged.count(kind)) log.emplace_back(kind, value, text, subject);
    }
};

// Base is WindowOps, or an interface derived from it.
template <class Base>
class ScriptedWindowT : public Base, public EventLog {
  public:
    ScriptedWindowT() = default;
    // The source edit holds text and count button sbNo[count] is down.
    ScriptedWindowT(std::u16string_view text, int count) : source(text), downButton(count) {}

    // ---- script ----
    std::u16string source = u"ABCD";  // the source edit Edit1
    int downButton = 4;               // the count button sbNo[i] that is down; 0: none
    std::uint64_t memory = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t threadCost = 0;            // what each worker thread not yet running takes
    std::set<std::int64_t> pressBeforePoll;  // F1 goes down just before these reads (1-based)
    std::deque<bool> answers;                // answers to the question, in order
    bool defaultAnswer = true;               // when answers is used up
    bool latched = false;                    // F1 went down and has not been read yet
    // Reads known to find the latch clear after a clear read (quietPolls). The
    // window keeps to that promise: presses scripted with pressBeforePoll
    // count reads, not the engine's polls.
    std::uint32_t quiet = 0;
    std::function<void()> onSourceWritten;  // the edit's change handling
    std::function<void()> onAsk;            // runs while the question is open
    std::function<void()> onPump;           // runs as the window handles its events

    // ---- recorded state ----
    int progressMax = 0;  // the progress bar ProBar
    int progressPos = 0;
    std::u16string stepLabel;    // labelP, the step word
    bool f1HintVisible = false;  // labelm, "F1キーで処理を中断"
    bool busyCursor = false;
    bool pmEnabled = false;
    bool pm2Enabled = false;
    std::int64_t polls = 0;  // reads of the latch
    int sourceReads = 0;
    int sourceWrites = 0;
    int memoryReads = 0;
    std::vector<std::u16string> questions;
    std::vector<std::u16string> warnings;

    void pressF1() { latched = true; }
    // F1 goes down before the read that is afterNow reads ahead (1: the next).
    void pressF1AtPoll(std::int64_t afterNow) { pressBeforePoll.insert(polls + afterNow); }
    std::vector<int> positions() const { return values(Ev::ProgressPos); }
    std::vector<int> maxima() const { return values(Ev::ProgressMax); }
    bool idle() const { return !f1HintVisible && stepLabel.empty() && !busyCursor; }

    // ---- WindowOps: what the script answers ----
    bool askWarning(std::u16string_view text) override {
        questions.emplace_back(text);
        if (onAsk) onAsk();
        bool ok = defaultAnswer;
        if (!answers.empty()) {
            ok = answers.front();
            answers.pop_front();
        }
        add(Ev::Ask, ok, text);
        return ok;
    }
    std::uint64_t availableMemory() override {
        ++memoryReads;
        return memory;
    }
    std::uint64_t threadMemory() override { return threadCost; }
    bool countButtonDown(int i) override { return i == downButton; }
    std::uint32_t quietPolls() override { return quiet; }
    bool readF1Latch() override {
        ++polls;
        if (pressBeforePoll.count(polls)) latched = true;
        const bool was = latched;
        latched = false;
        add(Ev::Poll, was);
        return was;
    }
    std::u16string sourceText() override {
        ++sourceReads;
        return source;
    }

    // ---- WindowOps: what is recorded ----
    void beep() override { add(Ev::Beep); }
    void clearResults() override { add(Ev::ClearResults); }
    void processPendingMessages() override {
        add(Ev::ProcessPending);
        if (onPump) onPump();
    }
    void setBusyCursor(bool busy) override { record(busyCursor, busy, Ev::Cursor); }
    void setF1HintVisible(bool visible) override { record(f1HintVisible, visible, Ev::F1Hint); }
    void setPM2Enabled(bool enabled) override { record(pm2Enabled, enabled, Ev::PM2Enabled); }
    void setPMEnabled(bool enabled) override { record(pmEnabled, enabled, Ev::PMEnabled); }
    void setProgressMax(int maximum) override { record(progressMax, maximum, Ev::ProgressMax); }
    void setProgressPosition(int position) override {
        record(progressPos, position, Ev::ProgressPos);
    }
    // Runs the edit's change handling when the text changes.
    void setSourceText(std::u16string_view text) override {
        ++sourceWrites;
        add(Ev::SourceWrite, 0, text);
        const bool changed = source != text;
        source = text;
        if (changed && onSourceWritten) onSourceWritten();
    }
    void setStepLabel(std::u16string_view text) override {
        stepLabel = text;
        add(Ev::StepLabel, 0, text);
    }
    void showWarning(std::u16string_view text) override {
        warnings.emplace_back(text);
        add(Ev::Warning, 0, text);
    }

  protected:
    // Keeps the value of a control and logs the call.
    template <class T>
    void record(T& field, T value, Ev kind) {
        field = value;
        add(kind, value);
    }
};

using ScriptedWindow = ScriptedWindowT<WindowOps>;

}  // namespace narabio::testing
