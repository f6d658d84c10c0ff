#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/Commands.h"
#include "control/ControlWindow.h"
#include "engine/Engine.h"
#include "ui/ClipboardCommands.h"
#include "ui/CommandGate.h"
#include "ui/SourceGuard.h"
#include "ui/StatusHints.h"
#include "ui/WindowLayout.h"

class QLabel;

namespace narabio {

class ExplanationWindow;
class SpeedButton;

// The program's one window. It owns the work state (engine_), the command
// layer (commands_) and every control, and carries out the window operations
// of both with real widgets. Its controls are members of its own, made from
// the layout table (WindowControls); its command gate runs the commands (see
// CommandGate).
class TMform : public QWidget, public ControlWindow, private WindowControls, private GatedWindow {
    Q_OBJECT
  public:
    explicit TMform(QWidget* parent = nullptr);
    ~TMform() override;

    // Converts a length given for 120 pixels per inch to ppi pixels per inch,
    // halves rounding to the even neighbour.
    static int ScaleToDpi(int v, int ppi);
    int ScaleToDpi(int v) const { return ScaleToDpi(v, ppi_); }
    // The screen's logical pixels per inch the window was laid out for.
    int pixelsPerInch() const { return ppi_; }

    Engine& engine() { return engine_; }
    Commands& commands() { return commands_; }
    // Count button sbNo[i], i from 1 to 10.
    SpeedButton* countButton(int i) const;
    bool commandRunning() const { return gate_.running(); }
    // Texts longer than this many code units are not put on the clipboard.
    void setClipboardLimit(std::uint64_t codeUnits) { clipboard_.setLimit(codeUnits); }
    std::uint64_t clipboardLimit() const { return clipboard_.limit(); }
    // Least time between two event pumps from the abort poll (10 ms).
    void setPumpInterval(int milliseconds) { gate_.setPumpInterval(milliseconds); }
    // The hint currently shown (without the leading blank).
    QString currentHint() const { return hints_.current(); }
    // Places the window in the middle of its screen, made no larger than the
    // screen has room for (down to its least size).
    void CentreOnScreen();

    // Handlers of the window's own events and controls (the command buttons
    // run their rows of the command table).
    // The set-up once the controls are made: size, count buttons, start state.
    void FormCreate();
    // Before closing: "終了しますよ" while a list exists, then the offer to
    // clear a large clipboard text; canClose false keeps the window open.
    void FormCloseQuery(bool& canClose);
    // Shows the current hint in the status bar.
    void DisplayHint();
    // A click on the closed input area: how to start again.
    void Panel1Click();
    // A click on the logo: the about message.
    void Image1Click();
    // "順列コピー": copies the work list.
    void SBCopyAllClick();
    // The menu's "すべてコピー": selects the whole results panel and copies the list.
    void mallClick();
    // The menu's "コピー", Ctrl+C and Ctrl+Insert: copies the selection.
    void mcopyClick();
    // The menu's "説明" and Alt+S: shows the explanation window, made on first use.
    void mexplainClick();
    // The menu's "行番号": the results panel's line numbers on or off.
    void mlinesClick(bool on);
    // The explanation window, null until it is first shown.
    ExplanationWindow* explanation() const;

    // WindowOps.
    void setProgressMax(int maximum) override;
    void setProgressPosition(int position) override;
    void setStepLabel(std::u16string_view text) override;
    void setF1HintVisible(bool visible) override;
    void setBusyCursor(bool busy) override;
    void processPendingMessages() override;
    bool readF1Latch() override;
    std::uint32_t quietPolls() override;
    void beep() override;
    bool askWarning(std::u16string_view text) override;
    void showWarning(std::u16string_view text) override;
    std::u16string sourceText() override;
    void setSourceText(std::u16string_view text) override;
    bool countButtonDown(int i) override;
    void setPMEnabled(bool enabled) override;
    void setPM2Enabled(bool enabled) override;
    void clearResults() override;
    std::uint64_t availableMemory() override;
    std::uint64_t threadMemory() override;

    // ControlWindow.
    void setControlEnabled(Control c, bool enabled) override;
    bool controlEnabled(Control c) override;
    void setControlDown(Control c, bool down) override;
    bool controlDown(Control c) override;
    void setCountButtonEnabled(int i, bool enabled) override;
    void setCountButtonColor(int i, Rgb colour) override;
    void setDoubleArrowsVisible(bool visible) override;
    void setWorkSteps(std::u16string_view text) override;
    void setPleaseWaitVisible(bool visible) override;
    void appendHistoryLine(std::u16string_view line) override;
    void deleteHistoryLine(int index) override;
    void clearHistoryPanel() override;
    void setResultsColor(Rgb colour) override;
    void showResults(const EntryList& list) override;
    std::int64_t resultsLineCount() override;
    std::u16string thousandsSeparator() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BindHandlers();
    void LayoutDocks();
    QWidget* WidgetOf(Control c) const;
    SpeedButton* ButtonOf(Control c) const;

    // GatedWindow.
    void FlushStatus() override;
    void CommandEnded() override;
    bool FilterInput(QWidget* w, QEvent* event) override;

    bool InClosedInputArea(const QWidget* w) const;
    // Lines of the history panel rireki.
    int HistoryLineCount() const;
    // Brings the explanation window up to date with the history and the
    // results panel's caret, when it is shown.
    void UpdateExplanation();
    // Puts the explanation window, when it is first made, beside this one.
    void PlaceExplanation();
    void SetLabelText(QLabel* label, const QString& text);

    // The controls the command layer names, indexed by Control.
    std::array<QWidget*, kControlCount> controls_{};

    int ppi_ = 110;
    // Design values (110 ppi) to screen pixels.
    DesignScale scale_{1.0};

    CommandGate gate_;
    ClipboardCommands clipboard_;
    StatusHints hints_{this, gate_};
    SourceGuard source_{gate_};
    // The close question is open.
    bool closing_ = false;
    // A left press on the closed input area, waiting for its release.
    bool closedAreaPressed_ = false;

    // Work status values, drawn when events are pumped or at once when idle.
    int progressMax_ = 100;
    int progressPosition_ = 0;

    bool enteredOnce_ = false;
    bool shownOnce_ = false;
    bool overrideCursor_ = false;

    Engine engine_{*this};
    Commands commands_{engine_, *this};

    QPointer<ExplanationWindow> explanation_;
};

}  // namespace narabio
