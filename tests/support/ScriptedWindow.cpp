/*
 * Turns logged events into readable text and answers queries on the log. Each query walks the log
 * from front to back and copies what matches, so results keep the order of the calls and do not
 * change when more is logged. Calls that add() left out, because recordLog was false or their kind
 * was in unlogged, look here as if they had never happened.
 */
#include "tests/support/ScriptedWindow.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "control/ControlWindow.h"
#include "tests/support/Text.h"

namespace narabio::testing {

std::string Describe(const Event& e) {
    // Indexed by the numeric value of the kind, so the names must stand in the order of Ev. A kind
    // inserted there but not here shifts the names after it, and one appended there reads past the
    // end.
    static const char* const names[] = {
        "ProgressMax",    "ProgressPos",   "StepLabel",     "F1Hint",       "Cursor",
        "ProcessPending", "Poll",          "Beep",          "Ask",          "Warning",
        "SourceWrite",    "PMEnabled",     "PM2Enabled",    "ClearResults", "Enabled",
        "Down",           "CountEnabled",  "CountColour",   "Arrows",       "WorkSteps",
        "PleaseWait",     "HistoryAppend", "HistoryDelete", "HistoryClear", "ResultsColour",
        "ShowResults"};
    std::ostringstream os;
    os << names[static_cast<int>(e.kind)] << "(";
    if (e.kind == Ev::Enabled || e.kind == Ev::Down) {
        os << ControlName(static_cast<Control>(e.subject)) << ", ";
    } else if (e.kind == Ev::CountEnabled || e.kind == Ev::CountColour) {
        os << "sbNo" << e.subject << ", ";
    }
    os << e.value;
    if (!e.text.empty()) os << ", \"" << Utf8(e.text) << "\"";
    os << ")";
    return os.str();
}

void PrintTo(const Event& e, std::ostream* os) { *os << Describe(e); }

// ---------------------------------------------------------------------------
// EventLog

int EventLog::count(Ev kind) const {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [kind](const Event& e) { return e.kind == kind; }));
}

std::vector<int> EventLog::values(Ev kind) const {
    std::vector<int> v;
    for (const Event& e : log) {
        // Narrowed to int; a value outside that range has to be read from log itself.
        if (e.kind == kind) v.push_back(static_cast<int>(e.value));
    }
    return v;
}

std::vector<std::u16string> EventLog::texts(Ev kind) const {
    std::vector<std::u16string> v;
    for (const Event& e : log) {
        if (e.kind == kind) v.push_back(e.text);
    }
    return v;
}

namespace {

std::vector<Event> Select(const std::vector<Event>& log, std::initializer_list<Ev> kinds,
                          bool keep) {
    std::vector<Event> v;
    for (const Event& e : log) {
        const bool listed = std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end();
        // With keep false the same test picks the complement, so logOf and logWithout split the
        // log between them. An empty list of kinds gives nothing from the first and the whole log
        // from the second.
        if (listed == keep) v.push_back(e);
    }
    return v;
}

}  // namespace

std::vector<Event> EventLog::logOf(std::initializer_list<Ev> kinds) const {
    return Select(log, kinds, true);
}

std::vector<Event> EventLog::logWithout(std::initializer_list<Ev> kinds) const {
    return Select(log, kinds, false);
}

}  // namespace narabio::testing
