#pragma once

#include <cstdint>
#include <string_view>

#include "control/CommandTable.h"
#include "control/ControlWindow.h"
#include "control/History.h"
#include "engine/Engine.h"

namespace narabio {

// Shown when the results panel could not take the whole list.
inline constexpr std::u16string_view kNotAllShownText =
    u"全データを表示することができませんでした．";
// Shown when a step is clicked while the history already holds its last snapshot.
inline constexpr std::u16string_view kHistoryFullText =
    u"履歴が一杯です（最大 101 段階）。"
    u"［戻る］で段階を減らすか、［初期化］でやり直してから操作してください。";

// Command availability, history with undo and reset, and the twelve command
// handlers. Reaches the window only through ControlWindow.
class Commands {
  public:
    static constexpr int kMaxSnapshots = History::kMaxSnapshots;

    Commands(Engine& engine, ControlWindow& window);
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // Availability.
    // Sets the ten operation buttons; the all-letters and complete-mismatch
    // filters open only when the count is at least the number of letters.
    void SetButtonState(bool com, bool cir, bool juz, bool fuk, bool dic, bool one, bool all,
                        bool non, bool adj, bool awy);
    // Sets and reads the ten operation buttons as they are, in field order.
    void ApplyButtonState(const Tbuttonstate& state);
    void GetButtonState(Tbuttonstate& state);
    // The work phase after a generation: input area closed, work buttons open.
    void EnableWorkButtons();
    // The input phase: input area open, work buttons closed, generations raised.
    void DisableWorkButtons();
    // The source edit Edit1 took the focus: reads the input and colours and
    // closes the count buttons sbNo[1..10] to match the source text.
    void Edit1Enter();
    // The source edit's text changed: as Edit1Enter.
    void Edit1Change();
    // A count button was clicked: reads the input again.
    void sbNoClick();

    // History: snapshot k holds the work list, the operation buttons and the
    // command after step k, and is shown as line k of the history panel; step
    // 0 is the generation.
    const History& history() const { return history_; }
    // Index of the newest snapshot, -1 when there is none.
    int ListPt() const { return history_.newest(); }
    // Appends the line of command's step, with the count of the work list, to
    // the history panel.
    void AddHistoryLine(const CommandRow& command);
    // Records the work list and the operation buttons as the snapshot of
    // command's step.
    void PushHistory(const CommandRow& command);
    void PushAndShow(EntryList& list, const CommandRow& command);
    // Drops the newest snapshot and its line, and brings back the one before.
    void PopHistory();
    void ClearHistory();
    // Back to the input phase with an empty list and history.
    void ResetAll();
    // The reset button SBinit ("初期化") and the undo button sbUndo ("戻る");
    // undo of the generation step is a reset.
    void SBinitClick();
    void sbUndoClick();

    // Shows the list in the results panel memo1, in red in masked mode.
    void ShowList(const EntryList& list);

    // Runs one of the twelve commands: a generation or an operation on the
    // work list, then the buttons it closes, its history line and the display.
    void Run(const CommandRow& command);

    // The handlers of the twelve command buttons, each running its row.
    void sbPMClick();
    void sbPM2Click();
    void sbcomClick();
    void sbCirClick();
    void sbJuzClick();
    void sbFukClick();
    void sbDICClick();
    void sbOneClick();
    void sbAllClick();
    void sbNonClick();
    void sbAdjClick();
    void sbawyClick();

    Engine& engine() { return engine_; }

  private:
    // True when the history has room for one more step; otherwise tells the
    // user (with a beep) and returns false.
    bool HistoryHasRoom();
    // The two phases: input (work false) and work on a generated list.
    void SetWorkPhase(bool work);
    void Disable(ControlSet controls);
    // What a command does after its operation: a generation records its list
    // and opens the work phase (or resets the window when it did not run to
    // the end); an operation that ran to the end closes its buttons and
    // records its list.
    void FinishGeneration(const CommandRow& command, bool done);
    void FinishOperation(const CommandRow& command);

    Engine& engine_;
    ControlWindow& window_;
    History history_;
};

}  // namespace narabio
