#pragma once

// A recording stand-in for the window: every call the engine makes is kept in
// an event log (reads of the edit, the count buttons and the memory figure are
// only counted), F1 presses and answers to the question are scripted.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/WindowOps.h"

namespace narabio::testing {

enum class Ev {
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
};

struct Event {
    Event(Ev k, std::int64_t v = 0, std::u16string_view t = {}) : kind(k), value(v), text(t) {}
    Ev kind;
    std::int64_t value;
    std::u16string text;
    bool operator==(const Event&) const = default;
};

// UTF-16 to UTF-8 for messages; lone surrogates are shown as \uXXXX.
inline std::string Utf8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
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

inline std::string Describe(const Event& e) {
    static const char* const names[] = {"ProgressMax", "ProgressPos",    "StepLabel",   "F1Hint",
                                        "Cursor",      "ProcessPending", "Poll",        "Beep",
                                        "Ask",         "Warning",        "SourceWrite", "PMEnabled",
                                        "PM2Enabled",  "ClearResults"};
    std::ostringstream os;
    os << names[static_cast<int>(e.kind)] << "(" << e.value;
    if (!e.text.empty()) os << ", \"" << Utf8(e.text) << "\"";
    os << ")";
    return os.str();
}

inline void PrintTo(const Event& e, std::ostream* os) { *os << Describe(e); }

// Equality of two call logs, reporting the first difference with some context.
inline ::testing::AssertionResult SameLog(const std::vector<Event>& actual,
                                          const std::vector<Event>& expected) {
    const std::size_t n = std::min(actual.size(), expected.size());
    std::size_t i = 0;
    while (i < n && actual[i] == expected[i]) ++i;
    if (i == n && actual.size() == expected.size()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << "logs differ at call " << i << " (engine " << actual.size() << " calls, expected "
      << expected.size() << ")\n";
    const std::size_t from = i >= 3 ? i - 3 : 0;
    for (std::size_t j = from; j < i + 4; ++j) {
        r << "  #" << j << "  engine: " << (j < actual.size() ? Describe(actual[j]) : "-")
          << "   expected: " << (j < expected.size() ? Describe(expected[j]) : "-") << "\n";
    }
    return r;
}

class FakeWindow : public WindowOps {
  public:
    // ---- script ----
    std::u16string source = u"ABCD";
    int downButton = 4;  // 0: no count button is down
    std::uint64_t memory = std::numeric_limits<std::uint64_t>::max();
    std::set<std::int64_t> pressBeforePoll;  // F1 goes down just before these polls (1-based)
    std::deque<bool> answers;                // answers to the question, in order
    bool defaultAnswer = true;               // when answers is used up
    bool latched = false;                    // F1 went down and has not been read yet
    std::function<void()> onSourceWritten;   // the edit's change handling
    std::function<void()> onAsk;             // runs while the question is open
    bool recordLog = true;                   // false: keep the state and counters only
    // Reads known to find the latch clear after a clear read (quietPolls). The
    // fake keeps to that promise: presses scripted with pressBeforePoll count
    // reads, not the engine's polls.
    std::uint32_t quiet = 0;

    // ---- recorded state ----
    std::vector<Event> log;
    int progressMax = 0;
    int progressPos = 0;
    std::u16string stepLabel;
    bool f1HintVisible = false;
    bool busyCursor = false;
    bool pmEnabled = false;
    bool pm2Enabled = false;
    std::int64_t polls = 0;
    int sourceReads = 0;
    int sourceWrites = 0;
    int memoryReads = 0;
    std::vector<std::u16string> questions;
    std::vector<std::u16string> warnings;

    void pressF1() { latched = true; }

    std::vector<int> positions() const { return values(Ev::ProgressPos); }
    std::vector<int> maxima() const { return values(Ev::ProgressMax); }
    int count(Ev kind) const {
        int n = 0;
        for (const Event& e : log) n += e.kind == kind;
        return n;
    }
    std::vector<int> values(Ev kind) const {
        std::vector<int> v;
        for (const Event& e : log)
            if (e.kind == kind) v.push_back(static_cast<int>(e.value));
        return v;
    }
    // The log without the kinds given (to compare only what matters in a test).
    std::vector<Event> logWithout(std::initializer_list<Ev> kinds) const {
        std::vector<Event> v;
        for (const Event& e : log) {
            bool drop = false;
            for (Ev k : kinds) drop = drop || e.kind == k;
            if (!drop) v.push_back(e);
        }
        return v;
    }
    bool idle() const { return !f1HintVisible && stepLabel.empty() && !busyCursor; }

    // ---- WindowOps ----
    void setProgressMax(int maximum) override {
        progressMax = maximum;
        add(Ev::ProgressMax, maximum);
    }
    void setProgressPosition(int position) override {
        progressPos = position;
        add(Ev::ProgressPos, position);
    }
    void setStepLabel(std::u16string_view text) override {
        stepLabel = text;
        add(Ev::StepLabel, 0, text);
    }
    void setF1HintVisible(bool visible) override {
        f1HintVisible = visible;
        add(Ev::F1Hint, visible);
    }
    void setBusyCursor(bool busy) override {
        busyCursor = busy;
        add(Ev::Cursor, busy);
    }
    void processPendingMessages() override { add(Ev::ProcessPending); }
    bool readF1Latch() override {
        ++polls;
        if (pressBeforePoll.count(polls)) latched = true;
        const bool was = latched;
        latched = false;
        add(Ev::Poll, was);
        return was;
    }
    std::uint32_t quietPolls() override { return quiet; }
    void beep() override { add(Ev::Beep); }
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
    void showWarning(std::u16string_view text) override {
        warnings.emplace_back(text);
        add(Ev::Warning, 0, text);
    }
    std::u16string sourceText() override {
        ++sourceReads;
        return source;
    }
    void setSourceText(std::u16string_view text) override {
        ++sourceWrites;
        add(Ev::SourceWrite, 0, text);
        const bool changed = source != text;
        source = text;
        if (changed && onSourceWritten) onSourceWritten();
    }
    bool countButtonDown(int i) override { return i == downButton; }
    void setPMEnabled(bool enabled) override {
        pmEnabled = enabled;
        add(Ev::PMEnabled, enabled);
    }
    void setPM2Enabled(bool enabled) override {
        pm2Enabled = enabled;
        add(Ev::PM2Enabled, enabled);
    }
    void clearResults() override { add(Ev::ClearResults); }
    std::uint64_t availableMemory() override {
        ++memoryReads;
        return memory;
    }

  private:
    void add(Ev kind, std::int64_t value = 0, std::u16string_view text = {}) {
        if (!recordLog) return;
        log.push_back(Event{kind, value, std::u16string(text)});
    }
};

}  // namespace narabio::testing
