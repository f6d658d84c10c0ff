#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/Commands.h"
#include "control/ControlWindow.h"
#include "engine/Engine.h"
#include "ui/ClipboardCommands.h"
#include "ui/CommandGate.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;

namespace narabio {

class ResultsView;
class SpeedButton;

// The program's one window. It owns the work state (engine_), the command
// layer (commands_) and every control, and carries out the window operations
// of both with real widgets. Its command gate runs the commands (see
// CommandGate).
class TMform : public QWidget, public ControlWindow, private GatedWindow {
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
    // Least time between two event pumps from the abort poll (25 ms).
    void setPumpInterval(int milliseconds) { gate_.setPumpInterval(milliseconds); }
    // The hint currently shown (without the leading blank).
    QString currentHint() const { return hint_; }
    // Places the window in the middle of its screen.
    void CentreOnScreen();

    // Handlers of the window's own events and controls.
    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void DisplayHint();
    void Panel1Click();
    void Image1Click();
    void SBCopyAllClick();
    void mallClick();
    void mcopyClick();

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

    // ControlWindow.
    void setControlEnabled(Control c, bool enabled) override;
    bool controlEnabled(Control c) override;
    void setControlDown(Control c, bool down) override;
    bool controlDown(Control c) override;
    std::u16string caption(Control c) override;
    void setCountButtonEnabled(int i, bool enabled) override;
    void setCountButtonColor(int i, Rgb colour) override;
    void setDoubleArrowsVisible(bool visible) override;
    void setWorkSteps(std::u16string_view text) override;
    void setPleaseWaitVisible(bool visible) override;
    void appendHistoryLine(std::u16string_view line) override;
    std::u16string historyLine(int index) override;
    int historyLineCount() override;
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
    void BuildControls();
    void BindHandlers();
    void LayoutDocks();
    // Design value (110 ppi) to screen pixels.
    int S(int v) const;
    // Places a control by its design rectangle, scaling its edges.
    void Place(QWidget* w, int left, int top, int width, int height) const;
    SpeedButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                           const QString& hint, const QFont& font);
    QLabel* NewPicture(QWidget* parent, const char* name, const QPixmap& picture);
    QWidget* WidgetOf(Control c) const;
    SpeedButton* ButtonOf(Control c) const;

    // GatedWindow.
    void FlushStatus() override;
    void CommandEnded() override;
    bool FilterInput(QWidget* w, QEvent* event) override;

    void PointerAt(const QPoint& globalPos);
    QWidget* HintControlAt(const QPoint& globalPos) const;
    bool InClosedInputArea(const QWidget* w) const;
    // The source edit. While the input area is closed, and while a command
    // runs, its text is the one the input last accepted: changes from any
    // route are undone, and sourceText() reads the accepted text.
    bool SourceLocked() const;
    void SourceChanged();
    void SetInputAreaOpen(bool open);
    void SetLabelText(QLabel* label, const QString& text);

    // Controls, named as the window's design names them.
    QFrame* Panel1 = nullptr;
    QFrame* Panel7 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* image9 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    SpeedButton* sbPM = nullptr;
    SpeedButton* sbPM2 = nullptr;
    QLabel* Image4 = nullptr;
    QFrame* Panel8 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    SpeedButton* sbcom = nullptr;
    SpeedButton* sbCir = nullptr;
    SpeedButton* sbJuz = nullptr;
    SpeedButton* sbFuk = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    SpeedButton* sbDIC = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    SpeedButton* sbOne = nullptr;
    SpeedButton* sbAll = nullptr;
    SpeedButton* sbNon = nullptr;
    SpeedButton* sbAdj = nullptr;
    SpeedButton* sbawy = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image5 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label9 = nullptr;
    ResultsView* memo1 = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* labelP = nullptr;
    QProgressBar* ProBar = nullptr;
    QLabel* labelm = nullptr;
    QLabel* labelP2 = nullptr;
    QFrame* Panel6 = nullptr;
    QFrame* PanelUndo = nullptr;
    SpeedButton* sbUndo = nullptr;
    QFrame* panelInit = nullptr;
    SpeedButton* SBinit = nullptr;
    QFrame* Panel5 = nullptr;
    SpeedButton* SBCopyAll = nullptr;
    QPlainTextEdit* rireki = nullptr;
    QStatusBar* sbar = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* mcopy = nullptr;
    QAction* mall = nullptr;
    std::array<SpeedButton*, 11> sbNo{};  // 1 to 10
    // The controls the command layer names, indexed by Control.
    std::array<QWidget*, kControlCount> controls_{};

    int ppi_ = 110;
    double scale_ = 1.0;

    CommandGate gate_;
    ClipboardCommands clipboard_;
    // The close question is open.
    bool closing_ = false;
    // A left press on the closed input area, waiting for its release.
    bool closedAreaPressed_ = false;

    // The source text as the input last accepted it, whether the input area
    // is closed, and whether the window itself writes or restores the edit.
    QString acceptedSource_;
    bool inputClosed_ = false;
    bool writingSource_ = false;
    bool restoringSource_ = false;

    // Work status values, drawn when events are pumped or at once when idle.
    int progressMax_ = 100;
    int progressPosition_ = 0;

    // Hints.
    QString hint_;
    QPoint lastPointer_;
    bool pointerKnown_ = false;

    bool enteredOnce_ = false;
    bool shownOnce_ = false;
    bool overrideCursor_ = false;

    Engine engine_{*this};
    Commands commands_{engine_, *this};
};

}  // namespace narabio
