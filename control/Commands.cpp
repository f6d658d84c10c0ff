#include "control/Commands.h"

#include <iterator>
#include <string>

namespace narabio {

namespace {

// The ten operation buttons, in the field order of Tbuttonstate.
constexpr Control kOperationButtons[] = {
    Control::sbcom, Control::sbCir, Control::sbJuz, Control::sbFuk, Control::sbDIC,
    Control::sbOne, Control::sbAll, Control::sbNon, Control::sbAdj, Control::sbawy,
};

// The fields of Tbuttonstate, in the same order as kOperationButtons.
constexpr bool Tbuttonstate::*kFields[] = {
    &Tbuttonstate::com, &Tbuttonstate::cir, &Tbuttonstate::juz, &Tbuttonstate::fuk,
    &Tbuttonstate::dic, &Tbuttonstate::one, &Tbuttonstate::all, &Tbuttonstate::non,
    &Tbuttonstate::adj, &Tbuttonstate::awy,
};

static_assert(std::size(kOperationButtons) == std::size(kFields));

constexpr int kCountButtons = 10;
constexpr int kFieldWidth = 7;

}  // namespace

std::u16string FormatCount(std::uint64_t n, std::u16string_view separator) {
    const std::string digits = std::to_string(n);
    std::u16string grouped;
    const std::size_t len = digits.size();
    for (std::size_t i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0) grouped.append(separator);
        grouped.push_back(static_cast<char16_t>(digits[i]));
    }
    if (grouped.size() < static_cast<std::size_t>(kFieldWidth)) {
        grouped.insert(0, static_cast<std::size_t>(kFieldWidth) - grouped.size(), u' ');
    }
    return grouped;
}

Commands::Commands(Engine& engine, ControlWindow& window) : engine_(engine), window_(window) {}

// ---------------------------------------------------------------------------
// Availability

void Commands::SetButtonState(bool com, bool cir, bool juz, bool fuk, bool dic, bool one, bool all,
                              bool non, bool adj, bool awy) {
    // The all-letters and complete-mismatch filters only make sense when the
    // count is at least the number of letters.
    const bool gated = engine_.letterno <= engine_.useno;
    btnstate.com = com;
    btnstate.cir = cir;
    btnstate.juz = juz;
    btnstate.fuk = fuk;
    btnstate.dic = dic;
    btnstate.one = one;
    btnstate.all = all && gated;
    btnstate.non = non && gated;
    btnstate.adj = adj;
    btnstate.awy = awy;
    ApplyButtonState(btnstate);
}

void Commands::ApplyButtonState(const Tbuttonstate& state) {
    for (std::size_t i = 0; i < std::size(kOperationButtons); ++i) {
        window_.setControlEnabled(kOperationButtons[i], state.*kFields[i]);
    }
}

void Commands::GetButtonState(Tbuttonstate& state) {
    for (std::size_t i = 0; i < std::size(kOperationButtons); ++i) {
        state.*kFields[i] = window_.controlEnabled(kOperationButtons[i]);
    }
}

void Commands::EnableWorkButtons() {
    window_.setControlEnabled(Control::SBinit, true);
    window_.setControlEnabled(Control::sbUndo, true);
    window_.setControlEnabled(Control::SBCopyAll, true);
    window_.setControlEnabled(Control::Panel7, false);
    SetButtonState(true, true, true, true, true, true, true, true, true, true);
    window_.setDoubleArrowsVisible(true);
}

void Commands::DisableWorkButtons() {
    window_.setControlEnabled(Control::SBinit, false);
    window_.setControlEnabled(Control::sbUndo, false);
    window_.setControlEnabled(Control::SBCopyAll, false);
    window_.setControlEnabled(Control::Panel7, true);
    // The enabled flags of the generation buttons are set by ReadInput.
    window_.setControlDown(Control::sbPM, false);
    window_.setControlDown(Control::sbPM2, false);
    SetButtonState(false, false, false, false, false, false, false, false, false, false);
    window_.setDoubleArrowsVisible(false);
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

void Commands::AddHistoryLine(std::u16string_view caption) {
    const std::uint64_t n = engine_.PList.size();
    std::u16string line = u" ";
    line.append(caption);
    line.push_back(u' ');
    line += FormatCount(n, window_.thousandsSeparator());
    window_.appendHistoryLine(line);
}

void Commands::PushHistory() {
    // The handlers never push onto a full history (HistoryHasRoom); this only
    // keeps the arrays in bounds should anyone else try.
    if (ListPt >= kMaxSnapshots - 1) return;
    ++ListPt;
    // The copy shares the entries with the work list until one of them changes.
    Blist[static_cast<std::size_t>(ListPt)] = engine_.PList;
    auto& record = BtnList[static_cast<std::size_t>(ListPt)];
    record = std::make_unique<Tbuttonstate>();
    GetButtonState(btnstate);
    *record = btnstate;
}

void Commands::PushAndShow(EntryList& list) {
    PushHistory();
    ShowList(list);
}

void Commands::PopHistory() {
    if (ListPt < 1) return;
    const auto top = static_cast<std::size_t>(ListPt);
    Blist[top] = EntryList();
    window_.deleteHistoryLine(ListPt);
    BtnList[top].reset();
    --ListPt;
    const auto now = static_cast<std::size_t>(ListPt);
    engine_.PList = Blist[now];
    ApplyButtonState(*BtnList[now]);
    ShowList(engine_.PList);
}

void Commands::ClearHistory() {
    for (int k = 0; k <= ListPt; ++k) {
        Blist[static_cast<std::size_t>(k)] = EntryList();
        BtnList[static_cast<std::size_t>(k)].reset();
    }
    ListPt = -1;
}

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
    if (ListPt < 0) return;  // nothing recorded: the button is closed then
    const std::u16string line = window_.historyLine(ListPt);
    // Only the line of a masking step holds this caption.
    if (line.find(window_.caption(Control::sbFuk)) != std::u16string::npos) {
        engine_.InFukumen = false;
    }
    if (ListPt == 0) {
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
    if (ListPt < kMaxSnapshots - 1) return true;
    window_.beep();
    window_.showWarning(kHistoryFullText);
    return false;
}

void Commands::RunGeneration(bool withRepetition, Control self,
                             std::initializer_list<Control> closes) {
    if (!HistoryHasRoom()) return;
    window_.setWorkSteps(kStepsProcess);
    if (engine_.MakePermutations(withRepetition)) {
        AddHistoryLine(window_.caption(self));
        EnableWorkButtons();
        for (Control c : closes) window_.setControlEnabled(c, false);
        PushAndShow(engine_.PList);
    } else {
        // Interrupted or refused: whatever was made is thrown away.
        ResetAll();
    }
    window_.setWorkSteps(u"");
}

void Commands::RunOperation(Control self, bool needsList, std::u16string_view steps,
                            bool (*operation)(Engine&, EntryList&),
                            std::initializer_list<Control> closes, bool masks) {
    // The results panel shows the work list: no line, nothing to work on.
    if (needsList && window_.resultsLineCount() == 0) return;
    if (!HistoryHasRoom()) return;
    window_.setWorkSteps(steps);
    if (operation(engine_, engine_.PList)) {
        // Masked mode goes on before anything is shown, so the display uses its colour.
        if (masks) engine_.InFukumen = true;
        for (Control c : closes) window_.setControlEnabled(c, false);
        AddHistoryLine(window_.caption(self));
        PushAndShow(engine_.PList);
    }
    window_.setWorkSteps(u"");
}

void Commands::sbPMClick() { RunGeneration(false, Control::sbPM, {Control::sbPM2}); }

void Commands::sbPM2Click() {
    RunGeneration(true, Control::sbPM2, {Control::sbPM, Control::sbNon});
}

void Commands::sbcomClick() {
    RunOperation(Control::sbcom, true, kStepsProcess,
                 [](Engine& e, EntryList& l) { return e.MakeCombination(l); },
                 {Control::sbFuk, Control::sbCir, Control::sbJuz, Control::sbNon, Control::sbAdj,
                  Control::sbawy});
}

void Commands::sbCirClick() {
    RunOperation(Control::sbCir, true, kStepsProcess,
                 [](Engine& e, EntryList& l) { return e.MakeCircular(l); },
                 {Control::sbFuk, Control::sbCir, Control::sbNon});
}

void Commands::sbJuzClick() {
    RunOperation(Control::sbJuz, true, kStepsProcess,
                 [](Engine& e, EntryList& l) { return e.MakeNecklace(l); },
                 {Control::sbFuk, Control::sbCir, Control::sbJuz, Control::sbNon});
}

void Commands::sbFukClick() {
    RunOperation(
        Control::sbFuk, true, kStepsProcess,
        [](Engine& e, EntryList& l) { return e.MaskLetters(l); },
        {Control::sbCir, Control::sbJuz, Control::sbNon, Control::sbFuk}, true);
}

void Commands::sbDICClick() {
    // Also runs on an empty list: the step is recorded with the count 0.
    RunOperation(Control::sbDIC, false, kStepsProcess,
                 [](Engine& e, EntryList& l) { return e.SortOrSingle(l, true); }, {});
}

void Commands::sbOneClick() {
    RunOperation(Control::sbOne, true, kStepsExtract,
                 [](Engine& e, EntryList& l) { return e.SortOrSingle(l, false); }, {});
}

void Commands::sbAllClick() {
    RunOperation(Control::sbAll, true, kStepsExtract,
                 [](Engine& e, EntryList& l) { return e.FilterAllLetters(l); }, {});
}

void Commands::sbNonClick() {
    RunOperation(Control::sbNon, true, kStepsExtract,
                 [](Engine& e, EntryList& l) { return e.FilterNoMatch(l); }, {});
}

void Commands::sbAdjClick() {
    RunOperation(Control::sbAdj, true, kStepsExtract,
                 [](Engine& e, EntryList& l) { return e.FilterAdjacent(l); }, {});
}

void Commands::sbawyClick() {
    RunOperation(Control::sbawy, true, kStepsExtract,
                 [](Engine& e, EntryList& l) { return e.FilterApart(l); }, {});
}

}  // namespace narabio
