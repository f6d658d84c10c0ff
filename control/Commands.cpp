#include "control/Commands.h"

#include <utility>

namespace narabio {

namespace {

constexpr int kCountButtons = 10;

}  // namespace

Commands::Commands(Engine& engine, ControlWindow& window) : engine_(engine), window_(window) {}

// ---------------------------------------------------------------------------
// Availability

void Commands::SetButtonState(bool com, bool cir, bool juz, bool fuk, bool dic, bool one, bool all,
                              bool non, bool adj, bool awy) {
    // The all-letters and complete-mismatch filters only make sense when the
    // count is at least the number of letters.
    const bool gated = engine_.letterno <= engine_.useno;
    ApplyButtonState(
        Tbuttonstate{com, cir, juz, fuk, dic, one, all && gated, non && gated, adj, awy});
}

void Commands::ApplyButtonState(const Tbuttonstate& state) {
    for (const CommandRow& row : kCommandTable) {
        if (row.flag) window_.setControlEnabled(row.control, state.*row.flag);
    }
}

void Commands::GetButtonState(Tbuttonstate& state) {
    for (const CommandRow& row : kCommandTable) {
        if (row.flag) state.*row.flag = window_.controlEnabled(row.control);
    }
}

void Commands::EnableWorkButtons() { SetWorkPhase(true); }

void Commands::DisableWorkButtons() { SetWorkPhase(false); }

void Commands::SetWorkPhase(bool work) {
    for (Control c : {Control::SBinit, Control::sbUndo, Control::SBCopyAll}) {
        window_.setControlEnabled(c, work);
    }
    window_.setControlEnabled(Control::Panel7, !work);
    if (!work) {
        // The enabled flags of the generation buttons are set by ReadInput.
        window_.setControlDown(Control::sbPM, false);
        window_.setControlDown(Control::sbPM2, false);
    }
    SetButtonState(work, work, work, work, work, work, work, work, work, work);
    window_.setDoubleArrowsVisible(work);
}

void Commands::Edit1Enter() {
    engine_.ReadInput();
    const int letters = engine_.letterno;
    // Blue: counts both generations accept; maroon: only the one with repetition.
    for (int i = 1; i <= kCountButtons; ++i) {
        window_.setCountButtonColor(i, i <= letters ? clBlue : clMaroon);
    }
    const bool same = engine_.HasSameLetters();
    window_.setPM2Enabled(!same);
    for (int i = 1; i <= kCountButtons; ++i) {
        window_.setCountButtonEnabled(i, !(i > letters && same));
    }
}

void Commands::Edit1Change() { Edit1Enter(); }

void Commands::sbNoClick() { engine_.ReadInput(); }

// ---------------------------------------------------------------------------
// History

void Commands::AddHistoryLine(const CommandRow& command) {
    window_.appendHistoryLine(
        HistoryLineOf(command, engine_.PList.size(), window_.thousandsSeparator()));
}

void Commands::PushHistory(const CommandRow& command) {
    // The handlers never push onto a full history (HistoryHasRoom); a full
    // history keeps its snapshots should anyone else try.
    Snapshot snapshot;
    snapshot.entries = engine_.PList;
    GetButtonState(snapshot.buttons);
    snapshot.command = &command;
    history_.push(std::move(snapshot));
}

void Commands::PushAndShow(EntryList& list, const CommandRow& command) {
    PushHistory(command);
    ShowList(list);
}

void Commands::PopHistory() {
    if (history_.size() < 2) return;
    history_.pop();
    window_.deleteHistoryLine(history_.size());
    const Snapshot& now = history_.back();
    engine_.PList = now.entries;
    ApplyButtonState(now.buttons);
    ShowList(engine_.PList);
}

void Commands::ClearHistory() { history_.clear(); }

void Commands::ResetAll() {
    ClearHistory();
    engine_.PList.clear();
    window_.clearResults();
    DisableWorkButtons();
    engine_.ReadInput();
    window_.clearHistoryPanel();
    engine_.InFukumen = false;
    engine_.EndWork();
    window_.setWorkSteps(u"");
}

void Commands::SBinitClick() { ResetAll(); }

void Commands::sbUndoClick() {
    if (history_.empty()) return;  // nothing recorded: the button is closed then
    // The list before a masking step holds letters again.
    if (history_.back().command->masks) engine_.InFukumen = false;
    if (history_.size() == 1) {
        ResetAll();
    } else {
        PopHistory();
    }
}

// ---------------------------------------------------------------------------
// Results display

void Commands::ShowList(const EntryList& list) {
    window_.clearResults();
    window_.setResultsColor(engine_.InFukumen ? clRed : clBlack);
    engine_.BeginWork(kWordDisplay);
    // The display cannot be interrupted.
    window_.setF1HintVisible(false);
    window_.setPleaseWaitVisible(true);
    window_.processPendingMessages();
    window_.showResults(list);
    engine_.EndWork();
    window_.setPleaseWaitVisible(false);
    if (window_.resultsLineCount() < static_cast<std::int64_t>(engine_.PList.size())) {
        window_.showWarning(kNotAllShownText);
    }
}

// ---------------------------------------------------------------------------
// Command handlers

bool Commands::HistoryHasRoom() {
    if (!history_.full()) return true;
    window_.beep();
    window_.showWarning(kHistoryFullText);
    return false;
}

void Commands::Disable(ControlSet controls) {
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        if (Contains(controls, c)) window_.setControlEnabled(c, false);
    }
}

void Commands::Run(const CommandRow& command) {
    // The results panel shows the work list: no line, nothing to work on.
    if (command.needsList && window_.resultsLineCount() == 0) return;
    if (!HistoryHasRoom()) return;
    window_.setWorkSteps(command.steps);
    const bool done = RunOperation(engine_, engine_.PList, command.operation);
    if (command.generates()) {
        FinishGeneration(command, done);
    } else if (done) {
        FinishOperation(command);
    }
    // An operation that stopped early has left the list as it was.
    window_.setWorkSteps(u"");
}

void Commands::FinishGeneration(const CommandRow& command, bool done) {
    if (!done) {
        // Interrupted or refused: whatever was made is thrown away.
        ResetAll();
        return;
    }
    AddHistoryLine(command);
    EnableWorkButtons();
    Disable(command.closes);
    PushAndShow(engine_.PList, command);
}

void Commands::sbPMClick() { Run(*FindCommand(Control::sbPM)); }
void Commands::sbPM2Click() { Run(*FindCommand(Control::sbPM2)); }

void Commands::FinishOperation(const CommandRow& command) {
    // Masked mode goes on before anything is shown, so the display uses its colour.
    if (command.masks) engine_.InFukumen = true;
    Disable(command.closes);
    AddHistoryLine(command);
    PushAndShow(engine_.PList, command);
}

void Commands::sbcomClick() { Run(*FindCommand(Control::sbcom)); }
void Commands::sbCirClick() { Run(*FindCommand(Control::sbCir)); }
void Commands::sbJuzClick() { Run(*FindCommand(Control::sbJuz)); }
void Commands::sbFukClick() { Run(*FindCommand(Control::sbFuk)); }
void Commands::sbDICClick() { Run(*FindCommand(Control::sbDIC)); }
void Commands::sbOneClick() { Run(*FindCommand(Control::sbOne)); }
void Commands::sbAllClick() { Run(*FindCommand(Control::sbAll)); }
void Commands::sbNonClick() { Run(*FindCommand(Control::sbNon)); }
void Commands::sbAdjClick() { Run(*FindCommand(Control::sbAdj)); }
void Commands::sbawyClick() { Run(*FindCommand(Control::sbawy)); }

}  // namespace narabio
