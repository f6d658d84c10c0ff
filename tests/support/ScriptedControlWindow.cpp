/*
 * Keeps the state the command layer leaves on its window and a log of how it got there. The
 * setters store the new value in a plain member and add an Event to the log inherited from
 * EventLog, so a test can check the end state, the order of changes, or both. reachable and
 * countReachable answer from the state, while displayCalls and trail are filtered views of the
 * log. With recordLog false the state still changes, but those two views gain nothing.
 */
#include "tests/support/ScriptedControlWindow.h"

#include <ostream>

#include "tests/support/Text.h"

namespace narabio {

void PrintTo(Control c, std::ostream* os) { *os << ControlName(c); }

void PrintTo(const Tbuttonstate& s, std::ostream* os) { *os << testing::Describe(s); }

}  // namespace narabio

namespace narabio::testing {

std::string Describe(const Tbuttonstate& s) {
    std::string out = "{";
    for (const CommandRow& row : kCommandTable) {
        // Rows without a flag have a null member pointer, which must be ruled out before
        // s.*row.flag reads through it. The size is 1 while out holds just the brace, so the first
        // name gets no leading space.
        if (row.flag && s.*row.flag) {
            out += std::string(out.size() > 1 ? " " : "") + ControlName(row.control);
        }
    }
    return out + "}";
}

ScriptedControlWindow::ScriptedControlWindow() {
    // Both maps need an entry for each control up front, because the readers use at(), which
    // throws on a missing key.
    for (std::size_t i = 0; i < kControlCount; ++i) {
        enabled[static_cast<Control>(i)] = true;
        down[static_cast<Control>(i)] = false;
    }
    countEnabled.fill(true);
    countColour.fill(clBlack);
    // Unlogged polls still raise the polls counter, but positions() and maxima() read the log and
    // stay empty unless a test takes the progress kinds out of this set.
    unlogged = {Ev::Poll, Ev::ProgressMax, Ev::ProgressPos};
}

bool ScriptedControlWindow::reachable(Control c) const {
    if (!enabled.at(c)) return false;
    // The two buttons sit inside Panel7, so disabling the panel blocks them even while their own
    // flags are still true.
    const bool inInputArea = c == Control::sbPM || c == Control::sbPM2;
    return !inInputArea || enabled.at(Control::Panel7);
}

bool ScriptedControlWindow::countReachable(int i) const {
    return countEnabled.at(static_cast<std::size_t>(i)) && enabled.at(Control::Panel7);
}

std::vector<Event> ScriptedControlWindow::displayCalls() const {
    return logOf({Ev::ClearResults, Ev::ResultsColour, Ev::StepLabel, Ev::F1Hint, Ev::Cursor,
                  Ev::PleaseWait, Ev::ProcessPending, Ev::ShowResults, Ev::Warning, Ev::Beep,
                  Ev::WorkSteps});
}

namespace {

// An event as the trail shows it; empty for the kinds it leaves out.
std::string TrailEntry(const Event& e) {
    const std::string on = e.value ? " 1" : " 0";
    // For the count button events the subject is a button number, so it is turned into a control
    // name for these two kinds only.
    const std::string control = e.kind == Ev::Enabled || e.kind == Ev::Down
                                    ? ControlName(static_cast<Control>(e.subject))
                                    : "";
    // clang-format off
    switch (e.kind) {
        case Ev::Enabled:       return "enable " + control + on;
        case Ev::Down:          return "down " + control + on;
        case Ev::PMEnabled:     return "enable sbPM" + on;
        case Ev::PM2Enabled:    return "enable sbPM2" + on;
        case Ev::Arrows:        return "arrows" + on;
        case Ev::StepLabel:     return "label \"" + Utf8(e.text) + "\"";
        case Ev::WorkSteps:     return "steps \"" + Utf8(e.text) + "\"";
        case Ev::HistoryAppend: return "history line";
        case Ev::HistoryDelete: return "history delete";
        case Ev::HistoryClear:  return "history clear";
        case Ev::ClearResults:  return "clear results";
        case Ev::ShowResults:   return "show results";
        // The empty string makes trail() drop the event, as happens to CountEnabled and Cursor.
        default:                return "";
    }
    // clang-format on
}

}  // namespace

std::vector<std::string> ScriptedControlWindow::trail() const {
    std::vector<std::string> t;
    for (const Event& e : log) {
        std::string entry = TrailEntry(e);
        if (!entry.empty()) t.push_back(std::move(entry));
    }
    return t;
}

void ScriptedControlWindow::setPMEnabled(bool e) {
    ScriptedWindowT::setPMEnabled(e);
    // The base class has logged the change as PMEnabled. Writing the map directly keeps
    // reachable() and controlEnabled() in step without the second entry that setControlEnabled
    // would log.
    enabled[Control::sbPM] = e;
}

void ScriptedControlWindow::setPM2Enabled(bool e) {
    ScriptedWindowT::setPM2Enabled(e);
    enabled[Control::sbPM2] = e;
}

void ScriptedControlWindow::clearResults() {
    ScriptedWindowT::clearResults();
    results = EntryList();
    resultsLines = 0;
}

void ScriptedControlWindow::setControlEnabled(Control c, bool e) {
    enabled[c] = e;
    add(Ev::Enabled, e, {}, static_cast<int>(c));
}

void ScriptedControlWindow::setControlDown(Control c, bool d) {
    down[c] = d;
    add(Ev::Down, d, {}, static_cast<int>(c));
}

void ScriptedControlWindow::setCountButtonEnabled(int i, bool e) {
    countEnabled.at(static_cast<std::size_t>(i)) = e;
    add(Ev::CountEnabled, e, {}, i);
}

void ScriptedControlWindow::setCountButtonColor(int i, Rgb colour) {
    countColour.at(static_cast<std::size_t>(i)) = colour;
    add(Ev::CountColour, Packed(colour), {}, i);
}

void ScriptedControlWindow::setDoubleArrowsVisible(bool visible) {
    arrowsVisible = visible;
    add(Ev::Arrows, visible);
}

void ScriptedControlWindow::setWorkSteps(std::u16string_view text) {
    workSteps = text;
    add(Ev::WorkSteps, 0, text);
}

void ScriptedControlWindow::setPleaseWaitVisible(bool visible) {
    pleaseWaitVisible = visible;
    add(Ev::PleaseWait, visible);
}

void ScriptedControlWindow::appendHistoryLine(std::u16string_view line) {
    history.emplace_back(line);
    add(Ev::HistoryAppend, 0, line);
}

void ScriptedControlWindow::deleteHistoryLine(int index) {
    // The index must name an existing line, since erase has no bounds check. Later lines move up
    // by one.
    history.erase(history.begin() + static_cast<std::ptrdiff_t>(index));
    add(Ev::HistoryDelete, index);
}

void ScriptedControlWindow::clearHistoryPanel() {
    history.clear();
    add(Ev::HistoryClear);
}

void ScriptedControlWindow::setResultsColor(Rgb colour) {
    resultsColour = colour;
    add(Ev::ResultsColour, Packed(colour));
}

void ScriptedControlWindow::showResults(const EntryList& list) {
    results = list;
    resultsLines = static_cast<std::int64_t>(list.size());
    // Only the line count is cut: 500 entries with a capacity of 300 give resultsLines 300, while
    // results still holds all 500.
    if (resultsCapacity && resultsLines > *resultsCapacity) resultsLines = *resultsCapacity;
    add(Ev::ShowResults, resultsLines);
}

}  // namespace narabio::testing
