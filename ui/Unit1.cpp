#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/Platform.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/KeyboardCommands.h"
#include "ui/Messages.h"
#include "ui/Pictures.h"
#include "ui/ResultsView.h"
#include "ui/SpeedButton.h"
#include "ui/Texts.h"
#include "ui/Utf16.h"
#include "ui/WindowSize.h"

namespace narabio {

// ---------------------------------------------------------------------------
// Creation

TMform::TMform(QWidget* parent) : QWidget(parent), gate_(this, *this), clipboard_(this) {
    setObjectName(QStringLiteral("Mform"));
    setWindowTitle(texts::kCaption);
    setWindowIcon(pictures::ProgramIcon());

    const QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    ppi_ = scr ? std::max(1, static_cast<int>(std::lround(scr->logicalDotsPerInch()))) : 96;
    scale_ = DesignScale(ppi_ / 110.0);

    BuildWindowControls(this, scale_, *this);
    LayoutDocks();
    BindHandlers();
    FormCreate();
}

TMform::~TMform() {
    qApp->removeEventFilter(&gate_);
    // The controls go first, while the work state they may report to still exists.
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
}

int TMform::ScaleToDpi(int v, int ppi) {
    const long long product = static_cast<long long>(v) * ppi;
    return static_cast<int>(std::nearbyint(static_cast<double>(product) / 120.0));
}

SpeedButton* TMform::countButton(int i) const {
    return i >= 1 && i <= 10 ? sbNo[static_cast<std::size_t>(i)] : nullptr;
}

void TMform::SetLabelText(QLabel* label, const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    label->adjustSize();
}

void TMform::BindHandlers() {
    for (std::size_t i = 0; i < kControlCount; ++i) {
        controls_[i] = findChild<QWidget*>(QString::fromLatin1(kControlNames[i]));
        Q_ASSERT_X(controls_[i], "BindHandlers", kControlNames[i]);
    }
    source_.Guard(Edit1);
    connect(Edit1, &QLineEdit::textChanged, this, [this] {
        if (source_.Changed()) commands_.Edit1Change();
    });
    hints_.ShowOn(sbar);

    // Each command button shows the caption of its row and runs the row.
    for (const CommandRow& row : kCommandTable) {
        SpeedButton* button = ButtonOf(row.control);
        button->setText(ToQ(row.caption));
        connect(button, &QAbstractButton::clicked, this,
                [this, &row] { gate_.Run([&] { commands_.Run(row); }); });
    }
    connect(SBinit, &QAbstractButton::clicked, this,
            [this] { gate_.Run([&] { commands_.SBinitClick(); }); });
    connect(sbUndo, &QAbstractButton::clicked, this,
            [this] { gate_.Run([&] { commands_.sbUndoClick(); }); });
    connect(SBCopyAll, &QAbstractButton::clicked, this, [this] { SBCopyAllClick(); });
    connect(mcopy, &QAction::triggered, this, [this] { mcopyClick(); });
    connect(mall, &QAction::triggered, this, [this] { mallClick(); });
    connect(memo1, &ResultsView::copyRequested, this, [this] { mcopyClick(); });
    connect(memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!gate_.running()) PopupMenu1->popup(memo1->viewport()->mapToGlobal(pos));
    });
}

void TMform::FormCreate() {
    // Height: down to the filter group, plus the status bar and 8 pixels.
    const int height = Panel8->y() + GroupBox5->y() + GroupBox5->height() + sbar->height() + 8;
    // Width for the screen's pixels per inch, never narrower than the scaled
    // design width (the results panel must keep room for a full entry).
    const int designWidth = width();
    resize(std::max(designWidth, ScaleToDpi(designWidth)), height);
    LayoutDocks();

    // The count buttons 1 to 10, sized in screen pixels for the screen's
    // pixels per inch; exactly one of them is down.
    const int h = ScaleToDpi(24);
    const int w = ScaleToDpi(18);
    QFont countFont(fonts::kArial);
    countFont.setBold(true);
    countFont.setPointSize(10);
    for (int i = 1; i <= 10; ++i) {
        auto* b = new SpeedButton(GroupBox1);
        b->setObjectName(QStringLiteral("sbNo%1").arg(i));
        b->setText(QString::number(i));
        b->setGeometry((i - 1) * w + 6, h - 4, w, h);
        b->setFlat(true);
        b->setGroupIndex(2);
        b->setAllowAllUp(false);
        b->setFont(countFont);
        SetTextColour(b, QColor(0, 0, 255));
        connect(b, &QAbstractButton::clicked, this, [this] {
            if (!gate_.running()) commands_.sbNoClick();
        });
        sbNo[static_cast<std::size_t>(i)] = b;
    }
    // The count starts at 4.
    sbNo[4]->setChecked(true);
    // The command gate sees all input to the window first, through an
    // application-wide filter; what it lets through, the window looks at for
    // the hints that follow the pointer and for the source edit's entry.
    qApp->installEventFilter(&gate_);
    // The buttons without a glyph of their own show a copy of their group's first.
    sbPM2->setGlyph(sbPM->glyph().copy());
    sbCir->setGlyph(sbcom->glyph().copy());
    sbNon->setGlyph(sbOne->glyph().copy());
    sbAll->setGlyph(sbOne->glyph().copy());
    sbJuz->setGlyph(sbcom->glyph().copy());
    sbAdj->setGlyph(sbOne->glyph().copy());
    sbawy->setGlyph(sbOne->glyph().copy());
    // The work list exists with the engine, empty. The operation buttons wait
    // for a generation.
    commands_.DisableWorkButtons();
    // Reset and undo fill their frames.
    SBinit->setGeometry(1, 1, panelInit->width() - 2, panelInit->height() - 2);
    sbUndo->setGeometry(1, 1, PanelUndo->width() - 2, PanelUndo->height() - 2);
    // No snapshot yet; the input phase with an empty list and history.
    commands_.ListPt = -1;
    commands_.ResetAll();

    Edit1->setFocus(Qt::OtherFocusReason);
    accessibility::DescribeWindow(this);
    InstallKeyboardCommands(*this);

    // However small the window is made, every control stays in view.
    setMinimumSize(LeastWindowSize(Panel1, Panel2, Panel4, memo1, rireki, sbar));
}

void TMform::CentreOnScreen() {
    const QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr) return;
    const QRect avail = scr->availableGeometry();
    // The frame is not known before the window is shown; the title bar and
    // borders take about the same everywhere.
    const QSize outer = size() + QSize(2 * 4, 30 + 4);
    // A window larger than the screen keeps its title bar in view.
    move(std::max(avail.x(), avail.x() + (avail.width() - outer.width()) / 2),
         std::max(avail.y(), avail.y() + (avail.height() - outer.height()) / 2));
}

void TMform::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutDocks();
}

void TMform::LayoutDocks() { LayoutDockedControls(this, scale_, *this); }

void TMform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // The source edit takes the focus when the window is first shown. Where the
    // window is not activated (no window manager), its focus handling is run
    // here instead.
    QTimer::singleShot(0, this, [this] {
        if (enteredOnce_ || gate_.running()) return;
        enteredOnce_ = true;
        commands_.Edit1Enter();
    });
}

// ---------------------------------------------------------------------------
// The work status and the window operations

void TMform::FlushStatus() {
    const int maximum = std::max(0, progressMax_);
    const int position = std::clamp(progressPosition_, 0, maximum);
    // A zero range would turn the bar into a busy indicator.
    const int shownMax = maximum == 0 ? 1 : maximum;
    if (ProBar->maximum() != shownMax) ProBar->setRange(0, shownMax);
    if (ProBar->value() != position) ProBar->setValue(position);
}

void TMform::setProgressMax(int maximum) {
    progressMax_ = maximum;
    if (!gate_.running()) FlushStatus();
}

void TMform::setProgressPosition(int position) {
    progressPosition_ = position;
    if (!gate_.running()) FlushStatus();
}

void TMform::setStepLabel(std::u16string_view text) { SetLabelText(labelP, ToQ(text)); }

void TMform::setF1HintVisible(bool visible) { labelm->setVisible(visible); }

void TMform::setBusyCursor(bool busy) {
    const QCursor cursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
    if (overrideCursor_) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        overrideCursor_ = true;
    }
}

void TMform::processPendingMessages() { gate_.PumpEvents(); }

bool TMform::readF1Latch() { return gate_.ReadF1Latch(); }

std::uint32_t TMform::quietPolls() { return gate_.QuietPolls(); }

void TMform::beep() { platform::PlayBeep(platform::Beep::Exclamation); }

bool TMform::askWarning(std::u16string_view text) {
    return messages::Show(this, messages::Type::Warning, ToQ(text), messages::Buttons::OkCancel) ==
           messages::Answer::Ok;
}

void TMform::showWarning(std::u16string_view text) {
    messages::Show(this, messages::Type::Warning, ToQ(text), messages::Buttons::Ok);
}

std::u16string TMform::sourceText() { return FromQ(source_.text()); }

void TMform::setSourceText(std::u16string_view text) { source_.Write(ToQ(text)); }

bool TMform::countButtonDown(int i) {
    const SpeedButton* b = countButton(i);
    return b && b->isChecked();
}

void TMform::setPMEnabled(bool enabled) { sbPM->setEnabled(enabled); }

void TMform::setPM2Enabled(bool enabled) { sbPM2->setEnabled(enabled); }

void TMform::clearResults() { memo1->clear(); }

std::uint64_t TMform::availableMemory() { return platform::AvailableMemory(); }

std::uint64_t TMform::threadMemory() { return platform::WorkerThreadMemory(); }

QWidget* TMform::WidgetOf(Control c) const { return controls_[static_cast<std::size_t>(c)]; }

SpeedButton* TMform::ButtonOf(Control c) const { return qobject_cast<SpeedButton*>(WidgetOf(c)); }

void TMform::setControlEnabled(Control c, bool enabled) {
    if (c == Control::Panel7) source_.SetOpen(enabled);
    if (QWidget* w = WidgetOf(c)) w->setEnabled(enabled);
}

bool TMform::controlEnabled(Control c) {
    // The control's own flag: a button inside the closed input area keeps it.
    const QWidget* w = WidgetOf(c);
    return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

void TMform::setControlDown(Control c, bool down) {
    if (SpeedButton* b = ButtonOf(c)) b->setChecked(down);
}

bool TMform::controlDown(Control c) {
    const SpeedButton* b = ButtonOf(c);
    return b && b->isChecked();
}

std::u16string TMform::caption(Control c) {
    const SpeedButton* b = ButtonOf(c);
    return b ? FromQ(b->text()) : std::u16string();
}

void TMform::setCountButtonEnabled(int i, bool enabled) {
    if (SpeedButton* b = countButton(i)) b->setEnabled(enabled);
}

void TMform::setCountButtonColor(int i, Rgb colour) {
    if (SpeedButton* b = countButton(i)) SetTextColour(b, QColor(colour.r, colour.g, colour.b));
}

void TMform::setDoubleArrowsVisible(bool visible) {
    Image2->setVisible(visible);
    Image3->setVisible(visible);
    Image5->setVisible(visible);
}

void TMform::setWorkSteps(std::u16string_view text) { SetLabelText(Label2, ToQ(text)); }

void TMform::setPleaseWaitVisible(bool visible) { labelP2->setVisible(visible); }

void TMform::appendHistoryLine(std::u16string_view line) {
    if (historyLineCount() == 0) {
        rireki->setPlainText(ToQ(line));
    } else {
        rireki->appendPlainText(ToQ(line));
    }
    accessibility::AnnounceLastLine(rireki, ToQ(line));
}

std::u16string TMform::historyLine(int index) {
    if (index < 0 || index >= historyLineCount()) return {};
    return FromQ(rireki->document()->findBlockByNumber(index).text());
}

int TMform::historyLineCount() {
    const QTextDocument* doc = rireki->document();
    return doc->isEmpty() ? 0 : doc->blockCount();
}

void TMform::deleteHistoryLine(int index) {
    const int count = historyLineCount();
    if (index < 0 || index >= count) return;
    if (count == 1) {
        rireki->clear();
        return;
    }
    QTextDocument* doc = rireki->document();
    const QTextBlock block = doc->findBlockByNumber(index);
    QTextCursor cursor(doc);
    if (index == count - 1) {
        // The last line goes with the line break before it.
        cursor.setPosition(block.position() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

void TMform::clearHistoryPanel() { rireki->clear(); }

void TMform::setResultsColor(Rgb colour) {
    memo1->setTextColor(QColor(colour.r, colour.g, colour.b));
}

void TMform::showResults(const EntryList& list) { memo1->setList(list); }

std::int64_t TMform::resultsLineCount() { return memo1->lineCount(); }

std::u16string TMform::thousandsSeparator() {
    const QString sep = QLocale::system().groupSeparator();
    return sep.isEmpty() ? std::u16string(u",") : FromQ(sep);
}

// ---------------------------------------------------------------------------
// The input the command gate lets through: the pointer for the hints, clicks
// on the logo and on the closed input area, and the source edit's entry

void TMform::CommandEnded() { hints_.CommandEnded(); }

bool TMform::FilterInput(QWidget* w, QEvent* event) {
    // While a command runs, the gate lets through only what is below.
    switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            // The second press of a double click is no click: a double click
            // on a generation button opens no message once the first click
            // has closed the input area.
            closedAreaPressed_ = false;
            return InClosedInputArea(w);
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (InClosedInputArea(w)) {
                // A click on the closed input area reaches the left column.
                closedAreaPressed_ = mouse->button() == Qt::LeftButton;
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (closedAreaPressed_ && mouse->button() == Qt::LeftButton) {
                closedAreaPressed_ = false;
                const QPoint at = Panel1->mapFromGlobal(mouse->globalPosition().toPoint());
                if (Panel1->rect().contains(at)) Panel1Click();
                return true;
            }
            if (w == Image1 && mouse->button() == Qt::LeftButton &&
                Image1->rect().contains(mouse->position().toPoint())) {
                Image1Click();
                return true;
            }
            return false;
        }
        case QEvent::MouseMove:
            hints_.PointerAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return false;
        case QEvent::Enter:
            hints_.PointerAt(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
            return false;
        case QEvent::Leave:
            if (w == this) hints_.PointerLeft();
            return false;
        case QEvent::FocusIn:
            if (w == Edit1 && !gate_.running()) {
                // Like a change of the focused control: coming back to an
                // activated window or from a popup is not an entry.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (!enteredOnce_ ||
                    (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)) {
                    enteredOnce_ = true;
                    commands_.Edit1Enter();
                }
            }
            return false;
        default:
            return false;
    }
}

bool TMform::InClosedInputArea(const QWidget* w) const {
    return !Panel7->isEnabled() && (w == Panel7 || Panel7->isAncestorOf(w));
}

void TMform::DisplayHint() { hints_.Display(); }

// ---------------------------------------------------------------------------
// Copying, closing and messages

void TMform::SBCopyAllClick() { clipboard_.CopyList(engine_.PList); }

void TMform::mallClick() {
    memo1->setFocus(Qt::OtherFocusReason);
    memo1->selectAll();
    clipboard_.CopyList(engine_.PList);
}

void TMform::mcopyClick() {
    memo1->setFocus(Qt::OtherFocusReason);
    clipboard_.CopySelection(*memo1);
}

void TMform::closeEvent(QCloseEvent* event) {
    if (gate_.DeferClose() || closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    bool canClose = true;
    FormCloseQuery(canClose);
    closing_ = false;
    event->setAccepted(canClose);
}

void TMform::FormCloseQuery(bool& canClose) {
    if (commands_.ListPt >= 0) {
        platform::PlayBeep(platform::Beep::Exclamation);
        canClose = messages::Show(this, messages::Type::Warning, texts::kCloseQuestion,
                                  messages::Buttons::YesNo) == messages::Answer::Yes;
    }
    if (canClose) clipboard_.OfferToClearLargeText();
}

void TMform::Panel1Click() {
    platform::PlayBeep(platform::Beep::Asterisk);
    messages::Show(this, messages::Type::Information, texts::kRestartHint, messages::Buttons::Ok);
}

void TMform::Image1Click() {
    messages::Show(this, messages::Type::Information, texts::kAboutText, messages::Buttons::Ok);
}

}  // namespace narabio
