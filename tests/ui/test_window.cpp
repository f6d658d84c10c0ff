// Tests of the main window: start-up state, commands through the buttons, F1,
// hints, the count buttons' geometry, copying, closing and the messages.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Parallel.h"
#include "tests/support/ScriptedWindow.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/HistoryView.h"
#include "ui/Messages.h"
#include "ui/Platform.h"
#include "ui/ResultsView.h"
#include "ui/SpeedButton.h"
#include "ui/Texts.h"
#include "ui/Unit1.h"
#include "ui/Zoom.h"

using narabio::HistoryView;
using narabio::PanelZoom;
using narabio::ResultsView;
using narabio::SpeedButton;
using narabio::TMform;
using narabio::platform::Beep;

namespace {

const QColor kBlue(0, 0, 255);
const QColor kMaroon(128, 0, 0);

// The object names of the ten operation buttons.
const std::vector<const char*> kOperationButtons = [] {
    std::vector<const char*> names;
    for (const narabio::CommandRow& row : narabio::kCommandTable) {
        if (!row.generates()) names.push_back(narabio::ControlName(row.control));
    }
    return names;
}();

// The control's own enabled flag (a control inside a closed area keeps it).
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

QColor CaptionColour(const QWidget* w) { return w->palette().color(QPalette::ButtonText); }

// A design rectangle (110 pixels per inch) on a screen of ppi pixels per inch:
// the edges are scaled, so neighbours stay flush.
QRect Scaled(int ppi, int left, int top, int width, int height) {
    const auto s = [ppi](int v) { return qRound(v * ppi / 110.0); };
    return QRect(s(left), s(top), s(left + width) - s(left), s(top + height) - s(top));
}

void CtrlWheel(QWidget* viewport, int delta) {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

// Runs an accessible action of a control as an assistive technology does,
// then delivers the click it asked for. False when the control does not offer
// the action.
bool Act(QWidget* w, const QString& action) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) return false;
    actions->doAction(action);
    QCoreApplication::sendPostedEvents(w, SpeedButton::clickRequestType());
    return true;
}

// What of a message box's text does not show, if anything: the text as the
// label lays it out at its width must lie inside the label, and the label
// inside the box.
QString Misfit(const QMessageBox* box) {
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return QStringLiteral("no label");
    const QRect inside = label->contentsRect();
    const int flags = int(label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop |
                      (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect text = label->fontMetrics().boundingRect(
        QRect(inside.left(), inside.top(), inside.width(), 1 << 20), flags, label->text());
    if (inside.contains(text) && box->rect().contains(label->geometry())) return {};
    const auto r = [](const QRect& q) {
        return QStringLiteral("%1,%2 %3x%4").arg(q.x()).arg(q.y()).arg(q.width()).arg(q.height());
    };
    const QScreen* screen = box->screen();
    return QStringLiteral("%1 (%2 wide): text %3 in label %4 at %5 in box %6: %7")
        .arg(screen ? screen->name() : QString(),
             QString::number(screen ? screen->availableGeometry().width() : 0), r(text),
             r(label->rect()), r(label->geometry()), r(box->rect()), label->text());
}

// A message as the program shows it.
struct Message {
    QString text;
    narabio::messages::Type type = narabio::messages::Type::Warning;
    narabio::messages::Buttons buttons = narabio::messages::Buttons::Ok;
};

Message MessageOf(const QMessageBox* box) {
    using narabio::messages::Buttons;
    Message m{box->text(),
              box->icon() == QMessageBox::Information ? narabio::messages::Type::Information
                                                      : narabio::messages::Type::Warning,
              Buttons::Ok};
    for (const QAbstractButton* b : box->buttons()) {
        if (b->text() == narabio::texts::kButtonNo) m.buttons = Buttons::YesNo;
        if (b->text() == narabio::texts::kButtonCancel) m.buttons = Buttons::OkCancel;
    }
    return m;
}

QString Q(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

// Messages the tests do not all bring about through the window: the engine's
// refusals, made by the engine itself with long numbers in them, the command
// layer's warnings, and the two texts of running out of memory, as the
// program words them.
QList<Message> MessagesNotAllShownHere() {
    using narabio::messages::Buttons;
    using narabio::messages::Type;
    QList<Message> list;
    const auto engineWarnings = [&list](int count, std::uint64_t memory) {
        narabio::testing::ScriptedWindow w(u"ABCDEFGHIJ", count);
        w.memory = memory;
        narabio::Engine e(w);
        e.MakePermutations(true);
        for (const std::u16string& t : w.warnings) list.append({Q(t), Type::Warning, Buttons::Ok});
    };
    engineWarnings(10, std::uint64_t{1} << 40);    // 10,000,000,000 entries
    engineWarnings(9, std::uint64_t{6000} << 20);  // 1,000,000,000 entries, 6,000 MB
    list.append({Q(narabio::kAbortQuestion), Type::Warning, Buttons::OkCancel});
    list.append({Q(narabio::kNotAllShownText), Type::Warning, Buttons::Ok});
    list.append({Q(narabio::kHistoryFullText), Type::Warning, Buttons::Ok});
    list.append({QStringLiteral("処理の途中でメモリーが足りなくなったため、処理を取りやめました。"
                                "一覧は処理の前のままです。"),
                 Type::Warning, Buttons::Ok});
    list.append({QStringLiteral("メモリーが足りないため、コピーできません（2,147,483,647 文字に約 "
                                "8,192 MB が必要ですが、使えるのは約 4,095 MB です）。"),
                 Type::Warning, Buttons::Ok});
    return list;
}

// The texts of the window's own messages that stay on one line wherever the
// screen has room for them.
const QStringList kOneLineTexts = {
    QStringLiteral("終了しますよ"),
    QStringLiteral("中断します"),
    QStringLiteral("クリップボードに大きなデータが残っています.消去しますか？"),
    QStringLiteral("最初からやり直すには［初期化］をクリックします."),
    QStringLiteral("全データを表示することができませんでした．"),
};

const QString kPress = QAccessibleActionInterface::pressAction();
const QString kToggle = QAccessibleActionInterface::toggleAction();

QString TextOf(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    return {};
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private:
    // A message box the test expects, and how to answer it.
    struct Expected {
        QString text;    // the box's text contains this
        QString button;  // the text of the button to click
        std::function<void()> after;
    };
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        int lines;  // lines the text takes in the box
    };

    std::unique_ptr<TMform> form_;
    QList<Expected> expected_;
    QList<Seen> seen_;
    QStringList unexpected_;
    QStringList misfits_;  // boxes whose text does not show whole
    // Every message shown so far in this run, each text once.
    QList<Message> shown_;
    QList<Beep> beeps_;
    QTimer boxTimer_;

    void expectBox(const QString& text, const QString& button,
                   std::function<void()> after = nullptr) {
        expected_.append({text, button, std::move(after)});
    }

    // Answers an expected box; closes and records an unexpected one.
    void handleBoxes() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            if (box->property("answered").toBool()) continue;
            box->setProperty("answered", true);
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const int lines = label ? label->height() / label->fontMetrics().lineSpacing() : 0;
            seen_.append({box->windowTitle(), box->text(), box->icon(), lines});
            if (const QString misfit = Misfit(box); !misfit.isEmpty()) misfits_.append(misfit);
            if (std::none_of(shown_.begin(), shown_.end(),
                             [box](const Message& m) { return m.text == box->text(); })) {
                shown_.append(MessageOf(box));
            }
            QAbstractButton* target = nullptr;
            if (!expected_.isEmpty() && box->text().contains(expected_.front().text)) {
                const Expected e = expected_.takeFirst();
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == e.button) target = b;
                }
                if (!target)
                    unexpected_.append(QStringLiteral("no button ") + e.button +
                                       QStringLiteral(" on: ") + box->text());
                if (e.after) e.after();
            } else {
                unexpected_.append(box->text());
            }
            if (!target)
                target = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
            if (target) target->click();
        }
    }

    template <typename T>
    T* child(const char* name) {
        T* c = form_->findChild<T*>(QString::fromLatin1(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }
    SpeedButton* button(const char* name) { return child<SpeedButton>(name); }
    ResultsView* memo1() { return child<ResultsView>("memo1"); }
    QPlainTextEdit* rireki() { return child<QPlainTextEdit>("rireki"); }
    QString status() { return child<QStatusBar>("sbar")->currentMessage(); }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    void setSource(const QString& text, int count) {
        child<QLineEdit>("Edit1")->setText(text);
        click(form_->countButton(count));
    }

    void generate(const QString& text, int count, const char* which = "sbPM") {
        setSource(text, count);
        click(button(which));
    }

    static void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    static QString clipboardText() {
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        return d && d->hasText() ? d->text() : QStringLiteral("<no text>");
    }

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        narabio::fonts::InstallSubstitutions();
        narabio::platform::SetBeepHookForTesting([this](Beep b) { beeps_.append(b); });
        connect(&boxTimer_, &QTimer::timeout, this, [this] { handleBoxes(); });
        boxTimer_.setInterval(10);
    }

    void init() {
        expected_.clear();
        seen_.clear();
        unexpected_.clear();
        misfits_.clear();
        beeps_.clear();
        narabio::platform::SimulateClipboardFailureForTesting(false);
        narabio::platform::SimulateClipboardShortageForTesting(false);
        QGuiApplication::clipboard()->clear();
        boxTimer_.start();
        form_ = std::make_unique<TMform>();
        form_->CentreOnScreen();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
        QTest::qWait(20);
    }

    void cleanup() {
        QTest::qWait(20);
        boxTimer_.stop();
        // Deleting the window does not ask to close it.
        form_.reset();
        QVERIFY2(unexpected_.isEmpty(), qPrintable(QStringLiteral("unexpected box: ") +
                                                   unexpected_.join(QStringLiteral(" | "))));
        QVERIFY2(expected_.isEmpty(),
                 qPrintable(QStringLiteral("box not shown: ") +
                            (expected_.isEmpty() ? QString() : expected_[0].text)));
        QVERIFY2(misfits_.isEmpty(), qPrintable(QStringLiteral("text cut off: ") +
                                                misfits_.join(QStringLiteral(" | "))));
    }

    // The caption names the release by its major and minor number: the version
    // that the package, its changelog, the metadata and the manual pages carry.
    void captionCarriesTheReleaseVersion() {
        const QStringList parts = QStringLiteral(NARABIO_VERSION).split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(form_->windowTitle(),
                 QStringLiteral("ナラビオ ") + parts[0] + QLatin1Char('.') + parts[1]);
    }

    void startUpState() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("ナラビオ 3.1"));
        QCOMPARE(form_->objectName(), QStringLiteral("Mform"));
        QCOMPARE(form_->palette().color(QPalette::Window), QColor(208, 208, 255));
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("ABCD"));
        QVERIFY(!child<QLineEdit>("Edit1")->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(child<QWidget>("Panel7")->isEnabled());
        QVERIFY(button("sbPM")->isEnabled());
        QVERIFY(button("sbPM2")->isEnabled());
        QVERIFY(!button("sbPM")->isChecked());
        for (const char* name : kOperationButtons) QVERIFY2(!OwnEnabled(button(name)), name);
        for (const char* name : {"SBinit", "sbUndo", "SBCopyAll"}) {
            QVERIFY2(!OwnEnabled(button(name)), name);
        }
        for (int i = 1; i <= 10; ++i) {
            SpeedButton* b = form_->countButton(i);
            QCOMPARE(b->objectName(), QStringLiteral("sbNo%1").arg(i));
            QCOMPARE(b->text(), QString::number(i));
            QVERIFY(b->isEnabled());
            QCOMPARE(b->isChecked(), i == 4);
            QCOMPARE(CaptionColour(b), i <= 4 ? kBlue : kMaroon);
        }
        for (const char* name : {"Image2", "Image3", "Image5", "labelm", "labelP2"}) {
            QVERIFY2(!child<QLabel>(name)->isVisible(), name);
        }
        QVERIFY(child<QLabel>("Label2")->text().isEmpty());
        QVERIFY(child<QLabel>("labelP")->text().isEmpty());
        QCOMPARE(child<QProgressBar>("ProBar")->value(), 0);
        QVERIFY(status().isEmpty());
        QCOMPARE(memo1()->lineCount(), 0);
        QVERIFY(rireki()->toPlainText().isEmpty());
        QCOMPARE(form_->commands().ListPt, -1);

        // Tab reaches the source edit alone, and nothing shows a tooltip.
        for (QWidget* w : form_->findChildren<QWidget*>()) {
            const bool tab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
            QVERIFY2(
                tab == (w->objectName() == QStringLiteral("Edit1")) || !w->isVisibleTo(form_.get()),
                qPrintable(w->objectName() + QStringLiteral(" ") +
                           QLatin1String(w->metaObject()->className())));
            QVERIFY(w->toolTip().isEmpty());
        }
    }

    void permutationsThroughTheButton() {
        generate(QStringLiteral("ABCD"), 4);
        QCOMPARE(memo1()->lineCount(), 24);
        QCOMPARE(memo1()->lineText(0), QStringLiteral("ABCD"));
        QCOMPARE(memo1()->lineText(23), QStringLiteral("DCBA"));
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　      24"));
        QCOMPARE(form_->commands().ListPt, 0);
        QVERIFY(!child<QWidget>("Panel7")->isEnabled());
        QVERIFY(button("sbPM")->isChecked());
        QVERIFY(!OwnEnabled(button("sbPM2")));
        for (const char* name : kOperationButtons) QVERIFY2(OwnEnabled(button(name)), name);
        for (const char* name : {"Image2", "Image3", "Image5"}) {
            QVERIFY(child<QLabel>(name)->isVisible());
        }
        QVERIFY(child<QLabel>("Label2")->text().isEmpty());
        QVERIFY(!child<QLabel>("labelP2")->isVisible());
        QCOMPARE(child<QProgressBar>("ProBar")->value(), 0);
        QVERIFY(!form_->commandRunning());
    }

    void latchedF1AnsweredOkResetsTheGeneration() {
        setSource(QStringLiteral("ABCDEFGHIJ"), 9);
        // Pressed while idle: the first poll asks at once.
        QTest::keyClick(form_.get(), Qt::Key_F1);
        expectBox(QStringLiteral("中断します"), QStringLiteral("OK"));
        click(button("sbPM"));
        QCOMPARE(seen_.size(), 1);
        QCOMPARE(seen_[0].title, QStringLiteral("警告"));
        QCOMPARE(seen_[0].icon, QMessageBox::Warning);
        QVERIFY(beeps_.contains(Beep::Exclamation));
        QCOMPARE(memo1()->lineCount(), 0);
        QVERIFY(rireki()->toPlainText().isEmpty());
        QCOMPARE(form_->commands().ListPt, -1);
        QVERIFY(!button("sbPM")->isChecked());
        QVERIFY(child<QWidget>("Panel7")->isEnabled());
        QVERIFY(child<QLabel>("Label2")->text().isEmpty());
        QVERIFY(!child<QLabel>("labelm")->isVisible());
    }

    void f1DuringAGenerationIsSeenWhileItRuns() {
        // Ten million entries on four workers: the generation lasts long
        // enough for a few rounds of events on any machine.
        setSource(QStringLiteral("ABCDEFGHIJ"), 7);
        // Pump at every look at the clock, so that the test does not depend on
        // how fast the generation runs. The list is large enough for the
        // workers: their generation is polled without a pause as well.
        form_->setPumpInterval(0);
        const auto interval = narabio::parallel::PollInterval();
        narabio::parallel::SetPollInterval(std::chrono::milliseconds(0));
        const int workers = narabio::parallel::Workers();
        narabio::parallel::SetWorkers(std::min(workers, 4));
        // Events are pumped from the abort poll while the list is made: the
        // progress bar moves, and an F1 pressed then reaches the poll.
        QTimer watcher;
        int barSeenMoving = 0;
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (!form_->commandRunning() || child<QProgressBar>("ProBar")->value() == 0) return;
            if (barSeenMoving++ == 0) QTest::keyClick(form_.get(), Qt::Key_F1);
        });
        watcher.start(0);
        beeps_.clear();
        expectBox(QStringLiteral("中断します"), QStringLiteral("キャンセル"));
        click(button("sbPM2"));
        narabio::parallel::SetWorkers(workers);
        QVERIFY(barSeenMoving > 0);
        QCOMPARE(seen_.size(), 1);
        QCOMPARE(beeps_, QList<Beep>{Beep::Exclamation});
        // Cancel lets the generation run to its end.
        narabio::parallel::SetPollInterval(interval);
        QCOMPARE(memo1()->lineCount(), 10000000);
        QCOMPARE(form_->commands().ListPt, 0);
        watcher.stop();
    }

    void inputWhileACommandRunsIsDropped() {
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        // Fires in the first event pump of the running generation.
        bool wasRunning = false;
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            click(form_->countButton(3));
            QTest::keyClick(child<QLineEdit>("Edit1"), Qt::Key_X);
            form_->close();
        });
        // The close asked for meanwhile comes after the command.
        expectBox(QStringLiteral("終了しますよ"), QStringLiteral("いいえ(&N)"));
        click(button("sbPM"));
        QVERIFY(wasRunning);
        QVERIFY(form_->countButton(10)->isChecked());
        QVERIFY(!form_->countButton(3)->isChecked());
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(memo1()->lineCount(), 3628800);
        QTRY_VERIFY(expected_.isEmpty());
        QVERIFY(form_->isVisible());
    }

    // After a generation the source edit takes no change by any route, and
    // the commands read the input as it was when the area closed.
    void closedInputAreaTakesNoChanges() {
        generate(QStringLiteral("ABCD"), 4);
        auto* edit = child<QLineEdit>("Edit1");
        QVERIFY(edit->isReadOnly());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(accessible);
        QVERIFY(accessible->state().readOnly);
        QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
        QVERIFY(editable);
        editable->insertText(0, QStringLiteral("XY"));
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));
        editable->replaceText(0, 4, QStringLiteral("QRST"));
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));
        editable->deleteText(0, 4);
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));
        accessible->setText(QAccessible::Value, QStringLiteral("WXYZ"));
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));

        // Pastes: by the keyboard and by the edit's own slots.
        setClipboard(QStringLiteral("PQ"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QMetaObject::invokeMethod(edit, "paste");
        edit->insert(QStringLiteral("Z"));
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));

        // A drop.
        QMimeData dragged;
        dragged.setText(QStringLiteral("EFGH"));
        const QPointF at = QRectF(edit->rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, {});
        QCoreApplication::sendEvent(edit, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
        QCoreApplication::sendEvent(edit, &drop);
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));
        QVERIFY(form_->engine().letter == u"ABCD");

        // 組合せ化 works on the letters the list was made of.
        click(button("sbcom"));
        QCOMPARE(memo1()->lineCount(), 24);
        for (int i = 0; i < 24; ++i) QCOMPARE(memo1()->lineText(i), QStringLiteral("ABCD"));
        QCOMPARE(rireki()->toPlainText(),
                 QStringLiteral(" 順　　列　      24\n 組合せ化　      24"));
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));

        // After a reset the edit takes changes again; the input method stays off.
        click(button("SBinit"));
        QVERIFY(!edit->isReadOnly());
        QVERIFY(!edit->testAttribute(Qt::WA_InputMethodEnabled));
        editable->insertText(4, QStringLiteral("A"));
        QCOMPARE(edit->text(), QStringLiteral("ABCDA"));
        QVERIFY(form_->engine().letter == u"ABCDA");
        QVERIFY(!button("sbPM2")->isEnabled());
        QVERIFY(seen_.isEmpty());
    }

    // A paste into the open source edit goes in at the cursor, over the
    // selection, as the edit's own paste does, and the source keeps ten code
    // units of it.
    void pasteIntoSourceEdit_data() {
        QTest::addColumn<int>("from");  // the selection, from the cursor to `to`
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("shiftInsert");  // else Ctrl+V
        QTest::addColumn<QString>("source");
        QTest::newRow("at the cursor")
            << 2 << 2 << QStringLiteral("XY") << false << QStringLiteral("ABXYCD");
        QTest::newRow("over the selection")
            << 3 << 1 << QStringLiteral("XY") << false << QStringLiteral("AXYD");
        QTest::newRow("Shift+Insert")
            << 4 << 4 << QStringLiteral("E") << true << QStringLiteral("ABCDE");
        QTest::newRow("a long text")
            << 2 << 2 << QString(200000, QLatin1Char('Z')) << false << QStringLiteral("ABZZZZZZZZ");
        QTest::newRow("an empty text removes the selection")
            << 0 << 2 << QString() << false << QStringLiteral("CD");
    }
    void pasteIntoSourceEdit() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, clipboard);
        QFETCH(bool, shiftInsert);
        QFETCH(QString, source);
        auto* edit = child<QLineEdit>("Edit1");
        edit->setFocus(Qt::OtherFocusReason);
        setClipboard(clipboard);
        edit->setCursorPosition(from);
        edit->cursorForward(true, to - from);
        if (shiftInsert) {
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(edit->text(), source);
        QVERIFY(form_->engine().letter == source.toStdU16String());
    }

    // The source edit's context menu is Qt's own for a line edit, item for
    // item, in Qt's Japanese: the same texts and keys, separators, icons and
    // states.
    void sourceEditMenu_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");  // the selection, from the cursor to `to`
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("typed");  // typed at the end first (something to undo)
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("undoKey");  // the window's Ctrl+Z, which hides the item's key
        QTest::newRow("start-up") << QStringLiteral("ABCD") << 4 << 4 << QString() << QString()
                                  << false << true;
        QTest::newRow("a selection, a text on the clipboard")
            << QStringLiteral("ABCD") << 1 << 3 << QString() << QStringLiteral("XY") << false
            << true;
        QTest::newRow("all selected after typing, a long text on the clipboard")
            << QStringLiteral("AB") << 0 << 4 << QStringLiteral("CD")
            << QString(200000, QLatin1Char('Z')) << false << true;
        QTest::newRow("without the window's Ctrl+Z")
            << QStringLiteral("ABCD") << 0 << 1 << QStringLiteral("E") << QStringLiteral("XY")
            << false << false;
        QTest::newRow("an empty edit")
            << QString() << 0 << 0 << QString() << QStringLiteral("XY") << false << true;
        QTest::newRow("read-only") << QStringLiteral("ABCD") << 0 << 2 << QString()
                                   << QStringLiteral("XY") << true << true;
    }
    void sourceEditMenu() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, typed);
        QFETCH(QString, clipboard);
        QFETCH(bool, readOnly);
        QFETCH(bool, undoKey);
        QTranslator japanese;
        const bool translated =
            japanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (translated) QCoreApplication::installTranslator(&japanese);
        const auto untranslate =
            qScopeGuard([&] { QCoreApplication::removeTranslator(&japanese); });
        auto* key = form_->findChild<QShortcut*>(QStringLiteral("undoKey"));
        QVERIFY(key);
        key->setEnabled(undoKey);
        auto* edit = child<QLineEdit>("Edit1");
        edit->setFocus(Qt::OtherFocusReason);
        edit->setText(text);
        edit->end(false);
        QTest::keyClicks(edit, typed);
        edit->setCursorPosition(from);
        edit->cursorForward(true, to - from);
        edit->setReadOnly(readOnly);
        setClipboard(clipboard);

        const auto items = [](const QMenu* menu) {
            QStringList list{menu->objectName()};
            for (const QAction* a : menu->actions()) {
                list << (a->isSeparator() ? QStringLiteral("---") : a->text()) +
                            (a->isEnabled() ? QString() : QStringLiteral(" (closed)")) +
                            (a->icon().isNull() ? QString() : u' ' + a->icon().name());
            }
            return list;
        };
        const std::unique_ptr<QMenu> standard(edit->createStandardContextMenu());
        const QPoint at = edit->rect().center();
        QContextMenuEvent asked(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QCoreApplication::sendEvent(edit, &asked);
        QVERIFY(asked.isAccepted());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->parentWidget(), edit);
        QCOMPARE(items(menu), items(standard.get()));
        if (translated && !readOnly) {
            QCOMPARE(menu->actions().value(0)->text(),
                     undoKey
                         ? QStringLiteral("元に戻す(&U)")
                         : QStringLiteral("元に戻す(&U)\t") +
                               QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
        }
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        edit->setReadOnly(false);
        key->setEnabled(true);
    }

    // The items of the source edit's menu act on the edit as Qt's do; Paste
    // takes ten code units of the clipboard's text, as Ctrl+V does.
    void sourceEditMenuItems_data() {
        QTest::addColumn<int>("from");  // the selection, from the cursor to `to`
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("later");  // put on the clipboard while the menu is open
        QTest::addColumn<int>("item");       // in the order of the menu, separators counted
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clipboardAfter");
        const QString none;
        const QString noText = QStringLiteral("<no text>");
        const QString xy = QStringLiteral("XY");
        const QString z(200000, QLatin1Char('Z'));
        QTest::newRow("undo") << 4 << 4 << none << none << 0 << QStringLiteral("ABCD") << none
                              << noText;
        QTest::newRow("redo") << 4 << 4 << none << none << 1 << QStringLiteral("ABCDE") << none
                              << noText;
        QTest::newRow("cut") << 1 << 3 << none << none << 3 << QStringLiteral("ADE") << none
                             << QStringLiteral("BC");
        QTest::newRow("copy") << 1 << 3 << none << none << 4 << QStringLiteral("ABCDE")
                              << QStringLiteral("BC") << QStringLiteral("BC");
        QTest::newRow("paste at the cursor")
            << 2 << 2 << xy << none << 5 << QStringLiteral("ABXYCDE") << none << xy;
        QTest::newRow("paste over the selection")
            << 1 << 4 << xy << none << 5 << QStringLiteral("AXYE") << none << xy;
        QTest::newRow("paste of a long text")
            << 2 << 2 << z << none << 5 << QStringLiteral("ABZZZZZZZZ") << none << z;
        QTest::newRow("paste of a text put on the clipboard meanwhile")
            << 2 << 2 << xy << QStringLiteral("PQR") << 5 << QStringLiteral("ABPQRCDE") << none
            << QStringLiteral("PQR");
        QTest::newRow("delete") << 1 << 3 << none << none << 6 << QStringLiteral("ADE") << none
                                << noText;
        QTest::newRow("select all") << 1 << 1 << none << none << 8 << QStringLiteral("ABCDE")
                                    << QStringLiteral("ABCDE") << noText;
    }
    void sourceEditMenuItems() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, clipboard);
        QFETCH(QString, later);
        QFETCH(int, item);
        QFETCH(QString, source);
        QFETCH(QString, selected);
        QFETCH(QString, clipboardAfter);
        auto* edit = child<QLineEdit>("Edit1");
        edit->setFocus(Qt::OtherFocusReason);
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("E"));
        if (item == 1) edit->undo();
        edit->setCursorPosition(from);
        edit->cursorForward(true, to - from);
        if (!clipboard.isEmpty()) setClipboard(clipboard);
        const QPoint at = edit->rect().center();
        QContextMenuEvent asked(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QCoreApplication::sendEvent(edit, &asked);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        if (!later.isEmpty()) setClipboard(later);
        QAction* action = menu->actions().value(item);
        QVERIFY(action && action->isEnabled());
        action->trigger();
        menu->close();
        QCOMPARE(edit->text(), source);
        QCOMPARE(edit->selectedText(), selected);
        QCOMPARE(clipboardText(), clipboardAfter);
        QVERIFY(form_->engine().letter == source.toStdU16String());
    }

    // The closed source edit shows no menu, as Qt's disabled edit shows none;
    // while a command runs, a menu opened before takes no paste.
    void sourceEditMenuWhenClosed() {
        auto* edit = child<QLineEdit>("Edit1");
        setClipboard(QStringLiteral("XY"));
        const QPoint at = edit->rect().center();
        QContextMenuEvent opened(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QCoreApplication::sendEvent(edit, &opened);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* paste = menu->actions().value(5);
        QVERIFY(paste && paste->isEnabled());
        bool wasRunning = false;
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            paste->trigger();
        });
        click(button("sbPM"));
        QVERIFY(wasRunning);
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJ"));
        QVERIFY(form_->engine().letter == u"ABCDEFGHIJ");

        QVERIFY(!edit->isEnabled());
        QContextMenuEvent closed(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QCoreApplication::sendEvent(edit, &closed);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // While a generation runs the input area is still open, but the input it
    // reads must not change under it.
    void sourceEditDuringAGeneration() {
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        auto* edit = child<QLineEdit>("Edit1");
        bool wasRunning = false;
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            QAccessible::queryAccessibleInterface(edit)->editableTextInterface()->deleteText(0, 5);
        });
        click(button("sbPM"));
        QVERIFY(wasRunning);
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(memo1()->lineCount(), 3628800);
        QVERIFY(form_->engine().letter == u"ABCDEFGHIJ");
    }

    void undoAndResetThroughTheButtons() {
        generate(QStringLiteral("ABCD"), 4);
        click(button("sbDIC"));
        QCOMPARE(rireki()->document()->blockCount(), 2);
        QCOMPARE(form_->commands().ListPt, 1);
        click(button("sbUndo"));
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　      24"));
        QCOMPARE(form_->commands().ListPt, 0);
        QCOMPARE(memo1()->lineCount(), 24);

        click(button("sbFuk"));
        QCOMPARE(memo1()->lineText(5), QStringLiteral("0123"));
        QCOMPARE(memo1()->textColor(), QColor(255, 0, 0));
        QVERIFY(!OwnEnabled(button("sbCir")));
        click(button("sbUndo"));
        QCOMPARE(memo1()->textColor(), QColor(0, 0, 0));
        QCOMPARE(memo1()->lineText(5), QStringLiteral("ADCB"));
        QVERIFY(OwnEnabled(button("sbCir")));

        click(button("SBinit"));
        QCOMPARE(memo1()->lineCount(), 0);
        QVERIFY(rireki()->toPlainText().isEmpty());
        QCOMPARE(form_->commands().ListPt, -1);
        QVERIFY(child<QWidget>("Panel7")->isEnabled());
        QVERIFY(!button("sbPM")->isChecked());
        QVERIFY(!OwnEnabled(button("sbUndo")));
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("ABCD"));

        // A second generation after the reset starts again from line 0.
        click(button("sbPM2"));
        QCOMPARE(memo1()->lineCount(), 256);
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 重複順列　     256"));
    }

    void hintsInTheStatusBar() {
        QVERIFY(status().isEmpty());
        const QString countHint = QStringLiteral(" いくつの文字を使うかを選びます．");
        QTest::mouseMove(form_->countButton(2), QPoint(3, 3));
        QCOMPARE(status(), countHint);
        QTest::mouseMove(form_->countButton(7), QPoint(3, 3));
        QCOMPARE(status(), countHint);
        // A disabled operation button still shows its hint.
        QTest::mouseMove(button("sbcom"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 各順列内文字をアルファベット順に並べ直します．"));
        QTest::mouseMove(memo1()->viewport(), QPoint(10, 10));
        QCOMPARE(status(), QStringLiteral(" "));
        QTest::mouseMove(child<QProgressBar>("ProBar"), QPoint(2, 2));
        QCOMPARE(status(), QStringLiteral(" 作業の進捗状況を表示します．"));
        QTest::mouseMove(child<QLineEdit>("Edit1"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 並べる文字を書き込みます．"));
        QTest::mouseMove(button("SBinit"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 最初の状態に戻す"));

        // With the input area closed, pointing into it is pointing at the left
        // column, which has no hint.
        generate(QStringLiteral("ABCD"), 4);
        QTest::mouseMove(child<QLineEdit>("Edit1"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" "));
        QTest::mouseMove(form_->countButton(2), QPoint(3, 3));
        QCOMPARE(status(), QStringLiteral(" "));
        QTest::mouseMove(button("sbUndo"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 操作を遡る"));
    }

    // Every visible control lies inside the window and inside each panel that
    // holds it, and nothing covers it: its centre and its corners (a pixel
    // inside) belong to it or to its children. A picture counts with what is
    // drawn of it.
    void verifyEveryControlInView(const char* when) {
        QWidget* form = form_.get();
        for (QWidget* w : form->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->isWindow() ||
                !w->isVisibleTo(form))
                continue;
            const QString where = name + u' ' + QLatin1String(when) + QLatin1String(": ");
            QRect r = w->rect();
            if (const auto* l = qobject_cast<QLabel*>(w); l && !l->pixmap().isNull()) {
                QRect drawn(QPoint(), l->pixmap().deviceIndependentSize().toSize());
                drawn.moveCenter(r.center());
                r = drawn;
            }
            QVERIFY2(!r.isEmpty(), qPrintable(where + QLatin1String("empty")));
            const QRect inForm(w->mapTo(form, r.topLeft()), r.size());
            for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
                const QRect area(a->mapTo(form, QPoint()), a->size());
                QVERIFY2(area.contains(inForm),
                         qPrintable(where + QLatin1String("outside ") + a->objectName()));
                if (a == form) break;
            }
            const QRect inner = inForm.adjusted(1, 1, -1, -1);
            for (const QPoint p : {inForm.center(), inner.topLeft(), inner.topRight(),
                                   inner.bottomLeft(), inner.bottomRight()}) {
                QWidget* top = form->childAt(p);
                QVERIFY2(top == w || w->isAncestorOf(top),
                         qPrintable(where + QLatin1String("covered by ") +
                                    (top ? top->objectName() : QStringLiteral("?"))));
            }
        }
    }

    // However small the window is made, every control stays in view, the
    // results panel shows a whole entry of ten letters and the history panel
    // two lines.
    void leastSizeShowsEveryControl() {
        form_->resize(1, 1);
        QTest::qWait(20);
        QCOMPARE(form_->size(), form_->minimumSize());
        qInfo("least size %dx%d at %d pixels per inch", form_->width(), form_->height(),
              form_->pixelsPerInch());
        // The controls that show only at times, the two status labels one at a time.
        form_->setDoubleArrowsVisible(true);
        form_->setWorkSteps(u"処理 → 表示");
        form_->setStepLabel(u"処理");
        form_->setF1HintVisible(true);
        verifyEveryControlInView("with the F1 hint");
        form_->setF1HintVisible(false);
        form_->setPleaseWaitVisible(true);
        verifyEveryControlInView("with the please-wait hint");

        memo1()->setList(narabio::EntryList::FromStrings(
            std::make_shared<const narabio::Alphabet>(u"ABCDEFGHIJ"), {u"ABCDEFGHIJ"}));
        QTest::qWait(20);
        QCOMPARE(memo1()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(rireki()->viewport()->height() >= 2 * rireki()->fontMetrics().lineSpacing());
    }

    // Every control of the designed layout: parent, place and size, text, and
    // the hint the status bar shows for it.
    void designedControls() {
        const int ppi = form_->pixelsPerInch();
        constexpr int kDocked = -1;  // place checked by dockedControls
        constexpr int kAuto = -2;    // a label that sizes itself to its text
        struct Row {
            const char* name;
            const char* parent;
            int left, top, width, height;
            const char* text;
            const char* hint;
        };
        const Row rows[] = {
            {"Panel1", "Mform", kDocked, 0, 0, 0, "", ""},
            {"Panel7", "Panel1", kDocked, 0, 0, 0, "", ""},
            {"Label1", "Panel7", 19, 15, kAuto, 0, "文字列", ""},
            {"Edit1", "Panel7", 66, 8, 125, 28, "ABCD", "並べる文字を書き込みます．"},
            {"GroupBox1", "Panel7", 12, 45, 183, 46, "並べる個数",
             "いくつの文字を使うかを選びます．"},
            {"image9", "Panel7", 91, 93, 29, 24, "", ""},
            {"GroupBox3", "Panel7", 12, 116, 154, 79, "順列の作成", ""},
            {"sbPM", "GroupBox3", 15, 19, 124, 26, "順　　列　", "全ての順列を求めます．"},
            {"sbPM2", "GroupBox3", 15, 45, 124, 26, "重複順列　", "全ての重複順列を求めます．"},
            {"Image4", "Panel7", 174, 146, 25, 30, "", ""},
            {"Panel8", "Panel1", kDocked, 0, 0, 0, "", ""},
            {"GroupBox2", "Panel8", 12, 5, 154, 117, "文字列操作", ""},
            {"sbcom", "GroupBox2", 15, 19, 124, 22, "組合せ化　",
             "各順列内文字をアルファベット順に並べ直します．"},
            {"sbCir", "GroupBox2", 15, 41, 124, 22, "円順列化　",
             "円順列と見なして字順を統一します．"},
            {"sbJuz", "GroupBox2", 15, 63, 124, 24, "数珠順列化",
             "数珠順列と見なして字順を統一します．"},
            {"sbFuk", "GroupBox2", 15, 87, 124, 21, "文字覆面化", "文字の個性をなくします．"},
            {"GroupBox6", "Panel8", 12, 133, 154, 52, "整列", ""},
            {"sbDIC", "GroupBox6", 15, 19, 124, 23, "辞書順整列", "順列を辞書順に整列します．"},
            {"GroupBox5", "Panel8", 12, 196, 154, 150, "フィルター", ""},
            {"sbOne", "GroupBox5", 15, 19, 124, 30, "単 一 化　", "同じ順列を一つに整理します．"},
            {"sbAll", "GroupBox5", 15, 49, 124, 24, "全文字使用",
             "全ての文字を使用している順列だけを選び出します．"},
            {"sbNon", "GroupBox5", 15, 73, 124, 21, "完全不一致",
             "与えた文字列と１文字も一致しない順列を選びます．"},
            {"sbAdj", "GroupBox5", 15, 94, 124, 23, "同文字隣接",
             "同じ文字はすべて隣接しているものだけを選びます．"},
            {"sbawy", "GroupBox5", 15, 117, 124, 22, "同文字分離",
             "同じ文字が隣接していないものだけを選びます．"},
            {"Image2", "Panel8", 172, 54, 29, 26, "", ""},
            {"Image3", "Panel8", 172, 152, 29, 26, "", ""},
            {"Image5", "Panel8", 172, 270, 29, 24, "", ""},
            {"Panel2", "Mform", kDocked, 0, 0, 0, "", ""},
            {"Panel3", "Panel2", kDocked, 0, 0, 0, "", ""},
            {"Label9", "Panel3", kDocked, 0, 0, 0, "順　列", ""},
            {"memo1", "Panel3", kDocked, 0, 0, 0, "", ""},
            {"Panel4", "Panel2", kDocked, 0, 0, 0, "", ""},
            {"Label8", "Panel4", kDocked, 0, 0, 0, "履　歴", ""},
            {"Image1", "Panel4", kDocked, 0, 0, 0, "", ""},
            {"GroupBox4", "Panel4", kDocked, 0, 0, 0, "作業状況", "作業の進捗状況を表示します．"},
            {"Label2", "GroupBox4", 12, 19, kAuto, 0, "", ""},
            {"labelP", "GroupBox4", 12, 41, kAuto, 0, "", ""},
            {"ProBar", "GroupBox4", 45, 41, 124, 15, "", ""},
            {"labelm", "GroupBox4", 26, 63, kAuto, 0, "F1キーで処理を中断", ""},
            {"labelP2", "GroupBox4", 22, 62, kAuto, 0, "しばらくお待ちください．", ""},
            {"Panel6", "Panel4", kDocked, 0, 0, 0, "", ""},
            {"PanelUndo", "Panel6", 7, 7, 83, 57, "", ""},
            {"sbUndo", "PanelUndo", kDocked, 0, 0, 0, "戻る", "操作を遡る"},
            {"panelInit", "Panel6", 90, 7, 83, 57, "", ""},
            {"SBinit", "panelInit", kDocked, 0, 0, 0, "初期化", "最初の状態に戻す"},
            {"Panel5", "Panel6", 7, 64, 166, 29, "", ""},
            {"SBCopyAll", "Panel5", 1, 1, 163, 27, "順列コピー", "得られた順列をコピーする"},
            {"rireki", "Panel4", kDocked, 0, 0, 0, "", ""},
            {"sbar", "Mform", kDocked, 0, 0, 0, "", ""},
        };
        for (const Row& r : rows) {
            QWidget* w = child<QWidget>(r.name);
            const QString name = QString::fromLatin1(r.name);
            QVERIFY2(
                w->parentWidget() && w->parentWidget()->objectName() == QLatin1String(r.parent),
                qPrintable(name));
            QCOMPARE(TextOf(w), QString::fromUtf8(r.text));
            if (r.left == kDocked) continue;
            const QRect design = Scaled(ppi, r.left, r.top, r.width, r.height);
            if (r.width == kAuto) {
                QVERIFY2(w->pos() == design.topLeft(), qPrintable(name));
            } else {
                QVERIFY2(w->geometry() == design, qPrintable(name));
            }
        }
        // Hints, pointing at every control that has one, disabled ones too.
        for (const Row& r : rows) {
            if (!*r.hint) continue;
            QWidget* w = child<QWidget>(r.name);
            // Group boxes near their lower-left corner, clear of the buttons in them.
            const bool group = qobject_cast<QGroupBox*>(w) != nullptr;
            QTest::mouseMove(memo1()->viewport(), QPoint(5, 5));
            QTest::mouseMove(w, group ? QPoint(3, w->height() - 4) : w->rect().center());
            QCOMPARE(status(), QStringLiteral(" ") + QString::fromUtf8(r.hint));
        }

        // The pictures, at their own size scaled as the layout is and drawn
        // for the screen's device pixels, and the glyph copies.
        const struct {
            const char* name;
            QSize size;
        } pictures[] = {{"image9", {25, 20}}, {"Image4", {19, 25}}, {"Image2", {25, 21}},
                        {"Image3", {25, 21}}, {"Image5", {25, 21}}, {"Image1", {100, 40}},
                        {"sbPM", {12, 17}},   {"sbcom", {12, 17}},  {"sbFuk", {12, 17}},
                        {"sbDIC", {12, 17}},  {"sbOne", {12, 17}}};
        const qreal dpr = form_->devicePixelRatioF();
        for (const auto& p : pictures) {
            const QSize size = Scaled(ppi, 0, 0, p.size.width(), p.size.height()).size();
            const QLabel* l = form_->findChild<QLabel*>(QLatin1String(p.name));
            const QPixmap pixmap = l ? l->pixmap() : button(p.name)->glyph();
            QVERIFY2(pixmap.size() == size * dpr, p.name);
            QVERIFY2(pixmap.devicePixelRatio() == dpr, p.name);
            if (l) QCOMPARE(l->alignment(), Qt::AlignCenter);
        }
        // The glyph stands 4 design pixels from the button's edge, and so
        // does the caption from the glyph.
        QCOMPARE(button("sbPM")->glyphSpacing(), qRound(4 * ppi / 110.0));
        QCOMPARE(child<QLabel>("Image3")->pixmap().toImage(),
                 child<QLabel>("Image2")->pixmap().toImage());
        const struct {
            const char* to;
            const char* from;
        } copies[] = {{"sbPM2", "sbPM"},  {"sbCir", "sbcom"}, {"sbJuz", "sbcom"},
                      {"sbAll", "sbOne"}, {"sbNon", "sbOne"}, {"sbAdj", "sbOne"},
                      {"sbawy", "sbOne"}};
        for (const auto& c : copies) {
            QVERIFY2(button(c.to)->glyph().toImage() == button(c.from)->glyph().toImage(), c.to);
        }
        for (const char* name : {"SBinit", "sbUndo", "SBCopyAll"}) {
            QVERIFY2(button(name)->glyph().isNull(), name);
        }

        // The popup menu of the results panel.
        auto* menu = child<QMenu>("PopupMenu1");
        QCOMPARE(menu->parent(), form_.get());
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->objectName(), QStringLiteral("mcopy"));
        QCOMPARE(items[0]->text(), QStringLiteral("コピー"));
        QCOMPARE(items[1]->objectName(), QStringLiteral("mall"));
        QCOMPARE(items[1]->text(), QStringLiteral("すべてコピー"));
        for (const QAction* a : items) QVERIFY(a->shortcuts().isEmpty());
    }

    // Docked controls: the thickness they keep and which lies nearer the edge.
    void dockedControls_data() {
        QTest::addColumn<QSize>("size");  // empty: as created
        QTest::newRow("as created") << QSize();
        QTest::newRow("large") << QSize(1500, 1100);
        QTest::newRow("as small as it goes") << QSize(1, 1);
    }
    void dockedControls() {
        QFETCH(QSize, size);
        if (size.isValid()) {
            form_->resize(size);
            QTest::qWait(20);
        }
        const int ppi = form_->pixelsPerInch();
        const auto s = [ppi](int v) { return qRound(v * ppi / 110.0); };
        const QRect all = form_->rect();
        auto geo = [this](const char* name) { return child<QWidget>(name)->geometry(); };

        QCOMPARE(geo("sbar"), QRect(0, all.height() - s(25), all.width(), s(25)));
        const int body = all.height() - s(25);
        QCOMPARE(geo("Panel1"), QRect(0, 0, s(206), body));
        QCOMPARE(geo("Panel7"), QRect(0, 0, s(206), s(203)));
        QCOMPARE(geo("Panel8"), QRect(0, s(203), s(206), body - s(203)));
        QCOMPARE(geo("Panel2"), QRect(s(206), 0, all.width() - s(206), body));
        // Inside the lowered frame: the history area on the right, the results
        // area taking the rest.
        const QRect inner = geo("Panel2").adjusted(0, 0, -2, -2).translated(-s(206) + 1, 1);
        const QRect p4 = geo("Panel4");
        QCOMPARE(p4, QRect(inner.right() + 1 - s(181), 1, s(181), inner.height()));
        QCOMPARE(geo("Panel3"), QRect(1, 1, inner.width() - s(181), inner.height()));
        QVERIFY(geo("Panel3").width() > 0);
        QCOMPARE(geo("Label9"), QRect(0, 0, geo("Panel3").width(), s(34)));
        QCOMPARE(geo("memo1"),
                 QRect(0, s(34), geo("Panel3").width(), geo("Panel3").height() - s(34)));
        // From the bottom up: the logo, the work status group, the buttons.
        QCOMPARE(geo("Label8"), QRect(0, 0, p4.width(), s(34)));
        QCOMPARE(geo("Image1"), QRect(0, p4.height() - s(59), p4.width(), s(59)));
        QCOMPARE(geo("GroupBox4"), QRect(0, geo("Image1").top() - s(88), p4.width(), s(88)));
        QCOMPARE(geo("Panel6"), QRect(0, geo("GroupBox4").top() - s(108), p4.width(), s(108)));
        QCOMPARE(geo("rireki"), QRect(0, s(34), p4.width(), geo("Panel6").top() - s(34)));
        // However small the window, the history panel keeps room between them.
        QVERIFY(geo("rireki").height() >= s(40) - 1);
        // The undo and reset buttons fill their frames inside the border.
        for (const char* name : {"sbUndo", "SBinit"}) {
            const QWidget* frame = child<QWidget>(name)->parentWidget();
            QCOMPARE(geo(name), frame->rect().adjusted(1, 1, -1, -1));
        }
    }

    void looks() {
        const int ppi = form_->pixelsPerInch();
        const auto s = [ppi](int v) { return qRound(v * ppi / 110.0); };
        using narabio::fonts::kArial;
        using narabio::fonts::kCourierNew;
        using narabio::fonts::kGothic;
        using narabio::fonts::kPGothic;
        const struct {
            const char* name;
            QString family;
            int pixels;
            bool bold;
        } fonts[] = {
            {"Mform", kPGothic, 14, false},     {"Edit1", kCourierNew, 17, true},
            {"sbPM", kGothic, 15, false},       {"sbFuk", kGothic, 15, false},
            {"sbawy", kGothic, 15, false},      {"Label9", kGothic, 15, false},
            {"memo1", kCourierNew, 21, true},   {"Label8", kGothic, 15, false},
            {"labelm", kPGothic, 14, false},    {"labelP2", kPGothic, 14, false},
            {"Panel6", kGothic, 15, false},     {"sbUndo", kGothic, 15, false},
            {"SBCopyAll", kGothic, 15, false},  {"rireki", kGothic, 15, false},
            {"GroupBox4", kPGothic, 14, false},
        };
        for (const auto& f : fonts) {
            const QWidget* w = QLatin1String(f.name) == QLatin1String("Mform")
                                   ? form_.get()
                                   : child<QWidget>(f.name);
            QVERIFY2(w->font().family() == f.family, f.name);
            QVERIFY2(w->font().pixelSize() == s(f.pixels), f.name);
            QVERIFY2(w->font().bold() == f.bold, f.name);
            QVERIFY2(!w->font().italic(), f.name);
        }
        const QFont count = form_->countButton(1)->font();
        QCOMPARE(count.family(), kArial);
        QCOMPARE(count.pointSize(), 10);
        QVERIFY(count.bold());

        const auto colour = [this](const char* name, QPalette::ColorRole role) {
            return child<QWidget>(name)->palette().color(QPalette::Active, role);
        };
        QCOMPARE(colour("Edit1", QPalette::Text), kBlue);
        QCOMPARE(colour("Edit1", QPalette::Base), QColor(Qt::white));
        QCOMPARE(colour("labelm", QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(colour("labelP2", QPalette::WindowText), kBlue);
        QCOMPARE(colour("memo1", QPalette::Base), QColor(Qt::white));
        QCOMPARE(colour("rireki", QPalette::Base), QColor(255, 255, 214));
        for (const char* name : kOperationButtons) {
            QVERIFY2(colour(name, QPalette::ButtonText) == QColor(Qt::black), name);
        }
        QCOMPARE(memo1()->textColor(), QColor(0, 0, 0));

        // Frames: the right area lowered, the three button frames raised.
        const auto shape = [this](const char* name) {
            const auto* f = child<QFrame>(name);
            return std::pair(f->frameShape(), f->frameShadow());
        };
        QCOMPARE(shape("Panel2"), std::pair(QFrame::Panel, QFrame::Sunken));
        for (const char* name : {"PanelUndo", "panelInit", "Panel5"}) {
            QVERIFY2(shape(name) == std::pair(QFrame::Panel, QFrame::Raised), name);
        }
        for (const char* name : {"Panel1", "Panel7", "Panel8", "Panel3", "Panel4", "Panel6"}) {
            QVERIFY2(shape(name).first == QFrame::NoFrame, name);
        }

        // The panels' flags.
        QCOMPARE(memo1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(rireki()->isReadOnly());
        QCOMPARE(rireki()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(rireki()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(rireki()->lineWrapMode(), QPlainTextEdit::WidgetWidth);

        // Texts inside the closed input area are drawn greyed, as the captions
        // of disabled buttons are, not in their enabled colours.
        generate(QStringLiteral("ABCD"), 4);
        for (const char* name : {"Label1", "GroupBox1", "GroupBox3"}) {
            const QWidget* w = child<QWidget>(name);
            QVERIFY2(!w->isEnabled(), name);
            QVERIFY2(w->palette().color(QPalette::Disabled, QPalette::WindowText) ==
                         QColor(128, 128, 128),
                     name);
        }
        QCOMPARE(child<QWidget>("Edit1")->palette().color(QPalette::Disabled, QPalette::Text),
                 QColor(128, 128, 128));
    }

    void keyboard() {
        auto* edit = child<QLineEdit>("Edit1");
        QTRY_VERIFY(edit->hasFocus());
        // Tab and Backtab stay on the source edit.
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Backtab);
        QVERIFY(edit->hasFocus());
        // Twenty letters typed at once: the edit keeps the first ten, and every
        // count is open.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJ"));
        for (int i = 1; i <= 10; ++i) {
            QVERIFY(form_->countButton(i)->isEnabled());
            QCOMPARE(CaptionColour(form_->countButton(i)), kBlue);
        }
        click(form_->countButton(2));
        click(button("sbPM"));
        QCOMPARE(memo1()->lineCount(), 90);
        QCOMPARE(memo1()->lineText(0), QStringLiteral("AB"));
        QVERIFY(seen_.isEmpty());
    }

    // Double clicks as the system delivers them: press, release, press, double
    // click, release.
    void doubleClicks() {
        QWindow* window = form_->windowHandle();
        const auto dclick = [window](QWidget* w) {
            QTest::mouseDClick(window, Qt::LeftButton, {},
                               window->mapFromGlobal(w->mapToGlobal(w->rect().center())));
        };
        // On a generation button: one generation, and the second press (on the
        // input area it has closed) opens no message.
        dclick(button("sbPM"));
        QTRY_COMPARE(form_->commands().ListPt, 0);
        QTest::qWait(50);
        QVERIFY(seen_.isEmpty());
        QCOMPARE(rireki()->document()->blockCount(), 1);
        QVERIFY(button("sbPM")->isChecked());
        // On an operation button that stays open: two steps, both recorded.
        dclick(button("sbDIC"));
        QTRY_COMPARE(form_->commands().ListPt, 2);
        QCOMPARE(rireki()->document()->blockCount(), 3);
        // On the undo button: two steps back.
        dclick(button("sbUndo"));
        QTRY_COMPARE(form_->commands().ListPt, 0);
        QCOMPARE(memo1()->lineCount(), 24);
        // A single click on the closed input area still shows the restart hint,
        // on release, where it was pressed.
        expectBox(QStringLiteral("最初からやり直すには"), QStringLiteral("OK"));
        QTest::mousePress(
            window, Qt::LeftButton, {},
            window->mapFromGlobal(child<QWidget>("Label1")->mapToGlobal(QPoint(2, 2))));
        QVERIFY(seen_.isEmpty());
        QTest::mouseRelease(
            window, Qt::LeftButton, {},
            window->mapFromGlobal(child<QWidget>("Label1")->mapToGlobal(QPoint(2, 2))));
        QTRY_COMPARE(seen_.size(), 1);
    }

    // The history panel shows whole lines, the newest at the bottom, through
    // steps, undo, a change of the window's size and a zoom.
    void historyShowsTheNewestWholeLines() {
        auto* history = qobject_cast<HistoryView*>(rireki());
        QVERIFY(history);
        const auto verifyNewest = [history](const char* when) {
            const int n = history->blockCount();
            const int first = history->firstLineInView();
            QVERIFY2(first + history->wholeLinesInView() == n, when);
            QVERIFY2(history->lineRect(first).top() >= 0, when);
            QVERIFY2(history->lineRect(n - 1).bottom() < history->viewport()->height(), when);
        };
        generate(QStringLiteral("ABCD"), 4);
        for (int i = 0; i < 40; ++i) click(button(i % 2 ? "sbDIC" : "sbOne"));
        QCOMPARE(history->blockCount(), 41);
        QVERIFY(history->firstLineInView() > 0);
        verifyNewest("after the steps");
        click(button("sbUndo"));
        QCOMPARE(history->blockCount(), 40);
        verifyNewest("after undo");
        form_->resize(form_->width(), form_->height() + 57);
        QTest::qWait(20);
        verifyNewest("in a taller window");
        PanelZoom::of(history)->zoomIn();
        verifyNewest("zoomed in");
    }

    // Ctrl with the wheel or with +, - and 0 zooms the panel it is on.
    void zoomOnThePanels() {
        generate(QStringLiteral("ABCD"), 4);
        PanelZoom* results = PanelZoom::of(memo1());
        PanelZoom* history = PanelZoom::of(rireki());
        QVERIFY(results && history);
        const int resultsPixels = memo1()->font().pixelSize();
        memo1()->setFocus();
        QTest::keyClick(memo1(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(memo1(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(results->percent(), 125);
        QCOMPARE(memo1()->font().pixelSize(), qRound(resultsPixels * 1.25));
        QCOMPARE(history->percent(), 100);
        CtrlWheel(rireki()->viewport(), -120);
        QCOMPARE(history->percent(), 90);
        QCOMPARE(results->percent(), 125);
        rireki()->setFocus();
        QTest::keyClick(rireki(), Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(rireki(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(history->percent(), 110);
        // Ctrl+0 on each panel; the default look again.
        QTest::keyClick(rireki(), Qt::Key_0, Qt::ControlModifier);
        memo1()->setFocus();
        QTest::keyClick(memo1(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(results->percent(), 100);
        QCOMPARE(history->percent(), 100);
        QCOMPARE(memo1()->font().pixelSize(), resultsPixels);
        // The keys of the panel still work.
        QTest::keyClick(memo1(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(memo1()->selectedTextLength(), quint64(24 * 6 - 2));
        // A zoom is the window's only: a new window starts at 100 %.
        CtrlWheel(memo1()->viewport(), 120);
        QCOMPARE(results->percent(), 110);
        form_ = std::make_unique<TMform>();
        QCOMPARE(PanelZoom::of(memo1())->percent(), 100);
        QCOMPARE(memo1()->font().pixelSize(), resultsPixels);
    }

    void zoomWhileACommandRunsIsDropped() {
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        memo1()->setFocus();
        bool wasRunning = false;
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            QTest::keyClick(memo1(), Qt::Key_Plus, Qt::ControlModifier);
            CtrlWheel(memo1()->viewport(), 120);
            CtrlWheel(rireki()->viewport(), 120);
        });
        click(button("sbPM"));
        QVERIFY(wasRunning);
        QCOMPARE(memo1()->lineCount(), 3628800);
        QCOMPARE(PanelZoom::of(memo1())->percent(), 100);
        QCOMPARE(PanelZoom::of(rireki())->percent(), 100);
        // Once it has ended, the same keys zoom.
        memo1()->setFocus();
        QTest::keyClick(memo1(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(PanelZoom::of(memo1())->percent(), 110);
    }

    void scaleToDpi_data() {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("96") << 96 << 14 << 19;
        QTest::newRow("110") << 110 << 16 << 22;
        QTest::newRow("120") << 120 << 18 << 24;
        QTest::newRow("130") << 130 << 20 << 26;
        QTest::newRow("144") << 144 << 22 << 29;
    }
    void scaleToDpi() {
        QFETCH(int, ppi);
        QFETCH(int, w);
        QFETCH(int, h);
        QCOMPARE(TMform::ScaleToDpi(18, ppi), w);
        QCOMPARE(TMform::ScaleToDpi(24, ppi), h);
    }

    void countButtonGeometry() {
        const int ppi = form_->pixelsPerInch();
        qInfo("logical pixels per inch: %d", ppi);
        const int w = TMform::ScaleToDpi(18, ppi);
        const int h = TMform::ScaleToDpi(24, ppi);
        for (int i = 1; i <= 10; ++i) {
            QCOMPARE(form_->countButton(i)->geometry(), QRect((i - 1) * w + 6, h - 4, w, h));
            QCOMPARE(form_->countButton(i)->parentWidget(), child<QGroupBox>("GroupBox1"));
        }
        if (ppi == 96) {
            QCOMPARE(form_->countButton(1)->geometry(), QRect(6, 15, 14, 19));
            QCOMPARE(form_->countButton(10)->x(), 132);
        }
        // The window keeps at least its scaled design width, and its height
        // ends 8 pixels below the filter group, above the status bar.
        QVERIFY(form_->width() >= qRound(647 * ppi / 110.0));
        const QWidget* groupBox5 = child<QWidget>("GroupBox5");
        const QPoint bottom = groupBox5->mapTo(form_.get(), QPoint(0, groupBox5->height()));
        QCOMPARE(form_->height(), bottom.y() + child<QWidget>("sbar")->height() + 8);
    }

    void aFullTenLetterListIsShown() {
        generate(QStringLiteral("ABCDEFGHIJ"), 10);
        QCOMPARE(memo1()->lineCount(), 3628800);
        QCOMPARE(memo1()->lineText(0), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(memo1()->lineText(3628799), QStringLiteral("JIHGFEDCBA"));
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　 3,628,800"));
        click(button("SBCopyAll"));
        const QString text = clipboardText();
        QCOMPARE(text.size(), qsizetype(3628800) * 12);
        QVERIFY(text.startsWith(QStringLiteral("ABCDEFGHIJ\r\nABCDEFGHJI\r\n")));
        QVERIFY(text.endsWith(QStringLiteral("JIHGFEDCBA\r\n")));
    }

    void closeConfirmation() {
        generate(QStringLiteral("ABCD"), 4);
        beeps_.clear();
        expectBox(QStringLiteral("終了しますよ"), QStringLiteral("いいえ(&N)"));
        QVERIFY(!form_->close());
        QVERIFY(form_->isVisible());
        QCOMPARE(beeps_, QList<Beep>{Beep::Exclamation});
        QCOMPARE(seen_.last().title, QStringLiteral("警告"));

        // Yes closes; a large clipboard text is asked about after it.
        setClipboard(QString(100001, QLatin1Char('x')));
        expectBox(QStringLiteral("終了しますよ"), QStringLiteral("はい(&Y)"));
        expectBox(QStringLiteral("クリップボードに大きなデータが残っています.消去しますか？"),
                  QStringLiteral("いいえ(&N)"));
        QVERIFY(form_->close());
        QCOMPARE(seen_.last().lines, 1);
        QCOMPARE(clipboardText().size(), 100001);
        QCOMPARE((QList<Beep>{Beep::Exclamation, Beep::Exclamation, Beep::Asterisk}), beeps_);
    }

    void largeClipboardAtClosing_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("answer");   // empty: no question
        QTest::addColumn<int>("lengthAfter");  // -1: no text left
        QTest::newRow("100000 asks nothing") << 100000 << QString() << 100000;
        QTest::newRow("100001, No keeps it") << 100001 << QStringLiteral("いいえ(&N)") << 100001;
        QTest::newRow("100001, Yes empties it") << 100001 << QStringLiteral("はい(&Y)") << -1;
    }
    void largeClipboardAtClosing() {
        QFETCH(int, length);
        QFETCH(QString, answer);
        QFETCH(int, lengthAfter);
        setClipboard(QString(length, QLatin1Char('y')));
        if (!answer.isEmpty()) expectBox(QStringLiteral("クリップボードに大きなデータ"), answer);
        // No result yet: no close confirmation.
        QVERIFY(form_->close());
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        const bool hasText = d && d->hasText() && !d->text().isEmpty();
        QCOMPARE(hasText ? d->text().size() : -1, lengthAfter);
    }

    void copyCommands() {
        // Before any generation the work list is empty: an empty text.
        setClipboard(QStringLiteral("before"));
        form_->mallClick();
        QCOMPARE(clipboardText(), QString());

        generate(QStringLiteral("ABCD"), 4);
        QGuiApplication::clipboard()->clear();
        click(button("SBCopyAll"));
        QString text = clipboardText();
        QCOMPARE(text.size(), 144);
        QVERIFY(text.startsWith(QStringLiteral("ABCD\r\nABDC\r\n")));
        QVERIFY(text.endsWith(QStringLiteral("DCBA\r\n")));

        QGuiApplication::clipboard()->clear();
        form_->mallClick();
        QCOMPARE(clipboardText().size(), 144);
        QVERIFY(memo1()->hasSelection());
        QVERIFY(memo1()->hasFocus() || QApplication::focusWidget() == memo1());

        // The popup item and Ctrl+C copy the panel's selection.
        memo1()->setSelection({1, 0}, {3, 2});
        form_->mcopyClick();
        QCOMPARE(clipboardText(), memo1()->selectedText());
        QCOMPARE(clipboardText(), QStringLiteral("ABDC\r\nACBD\r\nAC"));
        memo1()->setSelection({0, 1}, {0, 3});
        QTest::keyClick(memo1(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), QStringLiteral("BC"));
    }

    void clipboardRefusalAndFailure() {
        generate(QStringLiteral("ABCD"), 4);
        setClipboard(QStringLiteral("marker"));
        form_->setClipboardLimit(143);
        expectBox(QStringLiteral("144"), QStringLiteral("OK"));
        click(button("SBCopyAll"));
        QCOMPARE(clipboardText(), QStringLiteral("marker"));
        QCOMPARE(seen_.last().title, QStringLiteral("警告"));

        form_->setClipboardLimit(144);
        click(button("SBCopyAll"));
        QCOMPARE(clipboardText().size(), 144);

        // A clipboard held elsewhere: reported, nothing else changes, and the
        // window can still be closed.
        setClipboard(QStringLiteral("marker"));
        narabio::platform::SimulateClipboardFailureForTesting(true);
        expectBox(QStringLiteral("クリップボードを開けなかった"), QStringLiteral("OK"));
        click(button("SBCopyAll"));
        QCOMPARE(form_->commands().ListPt, 0);
        QCOMPARE(memo1()->lineCount(), 24);
        QVERIFY(OwnEnabled(button("SBCopyAll")));
        expectBox(QStringLiteral("終了しますよ"), QStringLiteral("はい(&Y)"));
        QVERIFY(form_->close());
    }

    // Running out of memory while the forms of the text are made refuses the
    // copy, and the clipboard keeps what it held.
    void copyRefusedWhenMemoryRunsOut() {
        generate(QStringLiteral("ABCD"), 4);
        setClipboard(QStringLiteral("marker"));
        narabio::platform::SimulateClipboardShortageForTesting(true);
        expectBox(QStringLiteral("メモリーが足りないため、コピーできませんでした。"),
                  QStringLiteral("OK"));
        click(button("SBCopyAll"));
        QCOMPARE(seen_.last().title, QStringLiteral("警告"));
        QCOMPARE(clipboardText(), QStringLiteral("marker"));
        memo1()->setSelection({0, 0}, {1, 2});
        expectBox(QStringLiteral("メモリーが足りないため、コピーできませんでした。"),
                  QStringLiteral("OK"));
        form_->mcopyClick();
        QCOMPARE(clipboardText(), QStringLiteral("marker"));
        QCOMPARE(form_->commands().ListPt, 0);
        QCOMPARE(memo1()->lineCount(), 24);

        narabio::platform::SimulateClipboardShortageForTesting(false);
        click(button("SBCopyAll"));
        QCOMPARE(clipboardText().size(), 144);
    }

    // The clipboard serves a copy in UTF-16 and UTF-8, both made when copying:
    // asking for them again returns the same storage, converts nothing.
    void clipboardServesPreparedForms() {
        generate(QStringLiteral("ABCD"), 4);
        click(button("SBCopyAll"));
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        QVERIFY(d);
        const QString plain = QStringLiteral("text/plain");
        const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
        QVERIFY(d->hasFormat(plain));
        QVERIFY(d->hasFormat(utf8));
        const QByteArray bytes = d->data(plain);
        QCOMPARE(bytes, d->text().toUtf8());
        QCOMPARE(bytes.size(), 144);
        QCOMPARE(d->data(plain).constData(), bytes.constData());
        QCOMPARE(d->data(utf8).constData(), bytes.constData());
        QCOMPARE(d->text().constData(), d->text().constData());
    }

    // The UTF-8 form is the one Qt would make, at its exact length.
    void utf8Form_data() {
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("empty")              << QString();
        QTest::newRow("ASCII with CR LF")   << QStringLiteral("ABCD\r\nDCBA\r\n");
        QTest::newRow("two-byte")           << QStringLiteral("\u00e9\u07ff\u0080");
        QTest::newRow("three-byte")         << QStringLiteral("あい\u0800\uffff");
        QTest::newRow("surrogate pair")     << QString::fromUtf16(u"A\U0001F600B");
        QTest::newRow("lone high")          << QString::fromUtf16(u"A\xD83D" u"B");
        QTest::newRow("lone low")           << QString::fromUtf16(u"A\xDE00" u"B");
        QTest::newRow("high at the end")    << QString::fromUtf16(u"AB\xD83D");
        QTest::newRow("two highs, one low") << QString::fromUtf16(u"\xD83D\xD83D\xDE00");
        // clang-format on
    }
    void utf8Form() {
        QFETCH(QString, text);
        const QByteArray expected = text.toUtf8();
        QCOMPARE(narabio::platform::Utf8Length(text), expected.size());
        const QByteArray made = narabio::platform::ToUtf8(text);
        QCOMPARE(made, expected);
        QCOMPARE(made.capacity(), made.size());
        QVERIFY(narabio::platform::SetClipboardText(text));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                 expected);
    }

    void restartHintAndAbout() {
        // While the input area is open its free space does nothing.
        click(child<QWidget>("Panel7"));
        QVERIFY(seen_.isEmpty());

        generate(QStringLiteral("ABCD"), 4);
        beeps_.clear();
        expectBox(QStringLiteral("最初からやり直すには［初期化］をクリックします."),
                  QStringLiteral("OK"));
        click(child<QLineEdit>("Edit1"));
        QCOMPARE(beeps_, QList<Beep>{Beep::Asterisk});
        QCOMPARE(seen_.last().title, QStringLiteral("情報"));
        QCOMPARE(seen_.last().icon, QMessageBox::Information);
        QCOMPARE(seen_.last().lines, 1);
        expectBox(QStringLiteral("最初からやり直すには"), QStringLiteral("OK"));
        click(child<QWidget>("Panel7"));

        beeps_.clear();
        expectBox(QStringLiteral("ナラビオ 3.1"), QStringLiteral("OK"));
        click(child<QLabel>("Image1"));
        QVERIFY(beeps_.isEmpty());
        QCOMPARE(seen_.last().title, QStringLiteral("情報"));
    }

    // ---- Assistive technologies

    // Every button as a screen reader sees it: its role, a name without the
    // blanks that space the caption out, the status bar's hint as its
    // description, and the actions it offers.
    void accessibleButtons() {
        const QString countHint = QStringLiteral("いくつの文字を使うかを選びます．");
        struct Row {
            const char* object;
            QAccessible::Role role;
            QString name;
            QString description;
        };
        // clang-format off
        const Row rows[] = {
            {"sbPM",      QAccessible::CheckBox,    QStringLiteral("順列"),       QStringLiteral("全ての順列を求めます．")},
            {"sbPM2",     QAccessible::CheckBox,    QStringLiteral("重複順列"),   QStringLiteral("全ての重複順列を求めます．")},
            {"sbcom",     QAccessible::Button,      QStringLiteral("組合せ化"),   QStringLiteral("各順列内文字をアルファベット順に並べ直します．")},
            {"sbOne",     QAccessible::Button,      QStringLiteral("単一化"),     QStringLiteral("同じ順列を一つに整理します．")},
            {"sbawy",     QAccessible::Button,      QStringLiteral("同文字分離"), QStringLiteral("同じ文字が隣接していないものだけを選びます．")},
            {"sbUndo",    QAccessible::Button,      QStringLiteral("戻る"),       QStringLiteral("操作を遡る")},
            {"SBinit",    QAccessible::Button,      QStringLiteral("初期化"),     QStringLiteral("最初の状態に戻す")},
            {"SBCopyAll", QAccessible::Button,      QStringLiteral("順列コピー"), QStringLiteral("得られた順列をコピーする")},
            {"sbNo1",     QAccessible::RadioButton, QStringLiteral("1"),          countHint},
            {"sbNo10",    QAccessible::RadioButton, QStringLiteral("10"),         countHint},
        };
        // clang-format on
        for (const Row& row : rows) {
            SpeedButton* b = button(row.object);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
            QVERIFY2(iface && iface->actionInterface(), row.object);
            QCOMPARE(iface->role(), row.role);
            QCOMPARE(iface->text(QAccessible::Name), row.name);
            QCOMPARE(iface->text(QAccessible::Description), row.description);
            const QStringList actions =
                b->isCheckable() ? QStringList{kPress, kToggle} : QStringList{kPress};
            QCOMPARE(iface->actionInterface()->actionNames(), actions);
            QCOMPARE(iface->state().checkable, b->isCheckable());
            QCOMPARE(iface->state().checked, b->isChecked());
            QCOMPARE(iface->state().disabled, !b->isEnabled());
        }
        QVERIFY(QAccessible::queryAccessibleInterface(form_->countButton(4))->state().checked);

        // The source edit, the two panels and the work status.
        // clang-format off
        const std::pair<const char*, std::pair<QString, QString>> others[] = {
            {"Edit1",  {QStringLiteral("文字列"), QStringLiteral("並べる文字を書き込みます．")}},
            {"memo1",  {QStringLiteral("順列"),   QStringLiteral("")}},
            {"rireki", {QStringLiteral("履歴"),   QStringLiteral("")}},
            {"ProBar", {QStringLiteral(""),       QStringLiteral("作業の進捗状況を表示します．")}},
        };
        // clang-format on
        for (const auto& [object, texts] : others) {
            QAccessibleInterface* iface =
                QAccessible::queryAccessibleInterface(child<QWidget>(object));
            QVERIFY2(iface, object);
            if (!texts.first.isEmpty()) QCOMPARE(iface->text(QAccessible::Name), texts.first);
            QCOMPARE(iface->text(QAccessible::Description), texts.second);
        }
    }

    // Each accessible action of each button does what a click does; a button
    // goes down only through its click.
    void accessibleActionsClick() {
        // The count buttons: exactly one of the ten is down, and it is read.
        for (int i = 1; i <= 10; ++i) {
            QVERIFY(Act(form_->countButton(i), i % 2 ? kToggle : kPress));
            for (int j = 1; j <= 10; ++j) QCOMPARE(form_->countButton(j)->isChecked(), i == j);
            QCOMPARE(form_->engine().useno, i);
        }
        QVERIFY(Act(form_->countButton(4), kToggle));
        QVERIFY(Act(form_->countButton(4), kToggle));  // the down one stays down
        QVERIFY(form_->countButton(4)->isChecked());
        QCOMPARE(form_->engine().useno, 4);

        // Closed buttons do nothing.
        for (const char* name : {"sbcom", "sbUndo", "SBinit", "SBCopyAll"}) {
            QVERIFY2(Act(button(name), kPress), name);
        }
        QCOMPARE(form_->commands().ListPt, -1);

        // Toggle on 順　　列 makes the list, as a click does.
        QVERIFY(Act(button("sbPM"), kToggle));
        QCOMPARE(memo1()->lineCount(), 24);
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　      24"));
        QCOMPARE(form_->commands().ListPt, 0);
        QVERIFY(button("sbPM")->isChecked());
        QVERIFY(!child<QWidget>("Panel7")->isEnabled());
        // Closed now: toggling it again leaves it down and runs nothing, and
        // the count buttons in the closed area do not move.
        QVERIFY(Act(button("sbPM"), kToggle));
        QVERIFY(Act(form_->countButton(2), kToggle));
        QVERIFY(button("sbPM")->isChecked());
        QVERIFY(form_->countButton(4)->isChecked());
        QCOMPARE(form_->commands().ListPt, 0);

        // Every operation, then 戻る.
        for (const narabio::CommandRow& row : narabio::kCommandTable) {
            if (row.generates()) continue;
            const char* name = narabio::ControlName(row.control);
            QVERIFY2(Act(button(name), kPress), name);
            QCOMPARE(form_->commands().ListPt, 1);
            QCOMPARE(rireki()->document()->lastBlock().text().left(row.caption.size() + 1),
                     QStringLiteral(" ") + QString::fromStdU16String(std::u16string(row.caption)));
            QVERIFY(Act(button("sbUndo"), kPress));
            QCOMPARE(form_->commands().ListPt, 0);
            QCOMPARE(memo1()->lineCount(), 24);
        }

        QVERIFY(Act(button("SBCopyAll"), kPress));
        QCOMPARE(clipboardText().size(), 144);

        // 戻る on the generation resets; so does 初期化.
        QVERIFY(Act(button("sbUndo"), kPress));
        QCOMPARE(form_->commands().ListPt, -1);
        QVERIFY(!button("sbPM")->isChecked());
        QVERIFY(child<QWidget>("Panel7")->isEnabled());
        QVERIFY(Act(button("sbPM2"), kPress));
        QCOMPARE(memo1()->lineCount(), 256);
        QVERIFY(button("sbPM2")->isChecked());
        QVERIFY(Act(button("SBinit"), kPress));
        QCOMPARE(form_->commands().ListPt, -1);
        QCOMPARE(memo1()->lineCount(), 0);
        QVERIFY(!button("sbPM2")->isChecked());
        QVERIFY(seen_.isEmpty());
    }

    // Actions asked for while a command runs, or behind a message box, are
    // dropped as clicks there are.
    void accessibleActionsWhenNoClickCouldBe() {
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        bool wasRunning = false;
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            Act(form_->countButton(3), kToggle);
            Act(button("sbPM2"), kPress);
            Act(button("sbPM"), kToggle);
        });
        click(button("sbPM"));
        QVERIFY(wasRunning);
        QVERIFY(form_->countButton(10)->isChecked());
        QVERIFY(!form_->countButton(3)->isChecked());
        QVERIFY(!button("sbPM2")->isChecked());
        QCOMPARE(rireki()->document()->blockCount(), 1);
        QCOMPARE(form_->commands().ListPt, 0);

        // The restart hint is open: 初期化 and 戻る cannot be reached, neither
        // while it is up nor once it is closed.
        expectBox(QStringLiteral("最初からやり直すには"), QStringLiteral("OK"), [this] {
            Act(button("sbUndo"), kPress);
            // Asked for now, arriving after the box has closed.
            QAccessible::queryAccessibleInterface(button("SBinit"))
                ->actionInterface()
                ->doAction(kPress);
        });
        click(child<QWidget>("Panel7"));
        QCOMPARE(seen_.size(), 1);
        QCoreApplication::sendPostedEvents();
        QTest::qWait(20);
        QCOMPARE(form_->commands().ListPt, 0);
        QCOMPARE(memo1()->lineCount(), 3628800);
    }

    // Each new history line reaches assistive technologies: as text of the
    // history panel, whose additions the panel reports itself, and as an
    // announcement where Qt has them.
    void historyLinesReachAssistiveTechnologies() {
        QStringList announced;
        narabio::accessibility::SetEventHookForTesting([&announced](QAccessibleEvent* e) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            if (e->type() == QAccessible::Announcement) {
                announced << static_cast<QAccessibleAnnouncementEvent*>(e)->message();
            }
#else
            Q_UNUSED(e);
#endif
        });
        generate(QStringLiteral("ABCD"), 4);
        click(button("sbDIC"));
        narabio::accessibility::SetEventHookForTesting(nullptr);

        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(rireki())->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()),
                 QStringLiteral(" 順　　列　      24\n 辞書順整列      24"));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QCOMPARE(announced, (QStringList{QStringLiteral(" 順　　列　      24"),
                                         QStringLiteral(" 辞書順整列      24")}));
#else
        QVERIFY(announced.isEmpty());
#endif
    }

    // ---- The keyboard

    void returnInTheSourceEditPressesPermutations() {
        auto* edit = child<QLineEdit>("Edit1");
        QTRY_VERIFY(edit->hasFocus());
        // Two letters cannot be taken four at a time: 順　　列 is closed.
        edit->setText(QStringLiteral("AB"));
        QVERIFY(!button("sbPM")->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(form_->commands().ListPt, -1);

        edit->setText(QStringLiteral("ABCD"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(form_->commands().ListPt, 0);
        QCOMPARE(memo1()->lineCount(), 24);
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　      24"));
        QVERIFY(button("sbPM")->isChecked());
        // With the input area closed the key reaches no button.
        QTest::keyClick(form_.get(), Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(rireki()->document()->blockCount(), 1);

        // The keypad's Enter, after a reset.
        click(button("SBinit"));
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(form_->commands().ListPt, 0);
        QVERIFY(seen_.isEmpty());
    }

    void ctrlZPressesUndo() {
        auto* edit = child<QLineEdit>("Edit1");
        QTRY_VERIFY(edit->hasFocus());
        // In the open source edit it is the edit's own undo, and 戻る is closed.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("E"));
        QCOMPARE(edit->text(), QStringLiteral("ABCDE"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));
        QTest::qWait(20);
        QCOMPARE(form_->commands().ListPt, -1);

        generate(QStringLiteral("ABCD"), 4);
        click(button("sbDIC"));
        click(button("sbOne"));
        QCOMPARE(form_->commands().ListPt, 2);
        // Wherever the focus is: nowhere, the results panel, the history panel.
        QTest::keyClick(form_.get(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(form_->commands().ListPt, 1);
        memo1()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(memo1(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(form_->commands().ListPt, 0);
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　      24"));
        rireki()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(rireki(), Qt::Key_Z, Qt::ControlModifier);
        // The undo of the generation resets and gives the source edit the focus.
        QTRY_COMPARE(form_->commands().ListPt, -1);
        QVERIFY(child<QWidget>("Panel7")->isEnabled());
        QVERIFY(edit->hasFocus());
        QVERIFY(seen_.isEmpty());
    }

    // Select-all and copy in the results panel are the panel's own keys.
    void selectAllAndCopyInTheResultsPanel() {
        generate(QStringLiteral("ABCD"), 4);
        click(memo1()->viewport());
        QVERIFY(memo1()->hasFocus());
        QTest::keyClick(memo1(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(memo1()->selectedTextLength(), quint64(24 * 4 + 23 * 2));
        QTest::keyClick(memo1(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), memo1()->selectedText());
        QVERIFY(clipboardText().startsWith(QStringLiteral("ABCD\r\nABDC\r\n")));
        QCOMPARE(form_->commands().ListPt, 0);
    }

    // After 初期化, after undoing the generation, and after a generation that
    // did not run to its end, the source edit has the focus again, wherever
    // it was before.
    void focusReturnsToTheSourceEdit() {
        auto* edit = child<QLineEdit>("Edit1");
        const auto focusResults = [this] {
            click(memo1()->viewport());
            return memo1()->hasFocus();
        };
        // The window's focus is in the edit; once a message box closes, the
        // window manager activates the window again, and the edit has it.
        const auto focusBackFromTheBox = [this, edit] {
            QCOMPARE(form_->focusWidget(), edit);
            form_->activateWindow();
            QTRY_VERIFY(edit->hasFocus());
        };
        generate(QStringLiteral("ABCD"), 4);
        QVERIFY(focusResults());
        click(button("SBinit"));
        QVERIFY(edit->hasFocus());

        generate(QStringLiteral("ABCD"), 4);
        click(button("sbDIC"));
        QVERIFY(focusResults());
        click(button("sbUndo"));  // the input area stays closed
        QVERIFY(memo1()->hasFocus());
        click(button("sbUndo"));
        QVERIFY(edit->hasFocus());

        // Interrupted with F1.
        setSource(QStringLiteral("ABCDEFGHIJ"), 9);
        QVERIFY(focusResults());
        QTest::keyClick(form_.get(), Qt::Key_F1);
        expectBox(QStringLiteral("中断します"), QStringLiteral("OK"));
        click(button("sbPM"));
        QCOMPARE(form_->commands().ListPt, -1);
        focusBackFromTheBox();

        // Refused before it started: 10^10 entries are too many.
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        QVERIFY(focusResults());
        expectBox(QStringLiteral("順列の個数が多すぎます"), QStringLiteral("OK"));
        click(button("sbPM2"));
        QCOMPARE(form_->commands().ListPt, -1);
        focusBackFromTheBox();
    }

    // Keys that arrive while a command runs are dropped, shortcuts included.
    void keysWhileACommandRunsAreDropped() {
        generate(QStringLiteral("ABCDEFGHIJ"), 10);
        bool wasRunning = false;
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            QTest::keyClick(form_.get(), Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(memo1(), Qt::Key_A, Qt::ControlModifier);
        });
        click(button("sbDIC"));
        QVERIFY(wasRunning);
        QTest::qWait(20);
        QCOMPARE(form_->commands().ListPt, 1);
        QVERIFY(!memo1()->hasSelection());
    }
    // ---- Messages that fit

    // The clipboard held by another program when it is to be emptied: said
    // so, and the window closes all the same.
    void largeClipboardHeldAtClosing() {
        setClipboard(QString(100001, QLatin1Char('y')));
        narabio::platform::SimulateClipboardFailureForTesting(true);
        expectBox(QStringLiteral("クリップボードに大きなデータ"), QStringLiteral("はい(&Y)"));
        expectBox(QStringLiteral("クリップボードのデータを消去できませんでした"),
                  QStringLiteral("OK"));
        QVERIFY(form_->close());
        QCOMPARE(clipboardText().size(), 100001);
    }

    // The 101st step finds the history full: the warning, and nothing changes.
    void fullHistory() {
        generate(QStringLiteral("ABCD"), 4);
        for (int i = 1; i <= 100; ++i) click(button("sbDIC"));
        QCOMPARE(form_->commands().ListPt, 100);
        beeps_.clear();
        expectBox(QStringLiteral("履歴が一杯です"), QStringLiteral("OK"));
        click(button("sbDIC"));
        QCOMPARE(beeps_, QList<Beep>{Beep::Exclamation});
        QCOMPARE(form_->commands().ListPt, 100);
        QCOMPARE(rireki()->document()->blockCount(), 101);
    }

    // The width the text of a box is given: the box can hold it, the box
    // wraps it where it is narrower than the text, and a text of up to forty
    // characters keeps one line wherever it fits on one.
    void labelWidths_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("characterWidth");  // 12 at 96 ppi, 24 at 192
        for (const int screen : {512, 640, 683, 800, 1024, 1280, 1366, 1920, 2560, 3840}) {
            for (const int character : {12, 14, 15, 18, 24}) {
                QTest::addRow("%d px, %d px a character", screen, character) << screen << character;
            }
        }
    }
    void labelWidths() {
        QFETCH(int, screenWidth);
        QFETCH(int, characterWidth);
        using narabio::messages::BoxWidthLimit;
        using narabio::messages::LabelRoom;
        using narabio::messages::LabelWidth;
        using narabio::messages::WrapWidth;
        const int beside = 4 * characterWidth + 24;  // icon, margins and spacing
        for (const int characters : {5, 21, 28, 40, 41, 47, 70, 90, 140}) {
            const LabelRoom room{screenWidth, beside, characters * characterWidth + 2,
                                 characterWidth, nullptr};
            const int width = LabelWidth(room);
            const QString what = QStringLiteral("%1 characters").arg(characters);
            QVERIFY2(width + beside <= BoxWidthLimit(screenWidth), qPrintable(what));
            if (width < room.textWidth) {
                QVERIFY2(width + beside > WrapWidth(screenWidth), qPrintable(what));
                QVERIFY2(width >= 8 * characterWidth, qPrintable(what));
            }
            if (characters <= 40 && room.textWidth + beside <= BoxWidthLimit(screenWidth)) {
                QCOMPARE(width, room.textWidth);
            }
            if (characters > 40) QVERIFY2(width < room.textWidth, qPrintable(what));
        }
    }

    // Every message the program shows, on every screen the platform has (the
    // window tests are given screens from 1024 to 3840 pixels wide), at the
    // pixels per inch of the run: the text lies wholly inside the box (see
    // handleBoxes); short texts keep one line, long ones wrap. Runs last, so
    // that it has every message the other tests have met.
    void everyMessageFitsEveryScreen() {
        using narabio::messages::Buttons;
        QList<Message> all = shown_;
        for (const Message& m : MessagesNotAllShownHere()) {
            if (std::none_of(all.begin(), all.end(),
                             [&m](const Message& n) { return n.text == m.text; })) {
                all.append(m);
            }
        }
        const int characterWidth =
            QFontMetrics(QApplication::font("QMessageBoxLabel")).horizontalAdvance(QChar(0x3042));
        for (QScreen* screen : QGuiApplication::screens()) {
            QWidget host;
            host.setScreen(screen);
            host.setGeometry(QRect(screen->availableGeometry().center(), QSize(100, 100)));
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            for (const Message& m : all) {
                const QString button = m.buttons == Buttons::YesNo ? QStringLiteral("いいえ(&N)")
                                       : m.buttons == Buttons::OkCancel
                                           ? QStringLiteral("キャンセル")
                                           : QStringLiteral("OK");
                expectBox(m.text, button);
                narabio::messages::Show(&host, m.type, m.text, m.buttons);
                QVERIFY2(expected_.isEmpty(), qPrintable(m.text));
                const QString where = screen->name() + QStringLiteral(": ") + m.text;
                if (kOneLineTexts.contains(m.text)) {
                    QVERIFY2(seen_.last().lines == 1, qPrintable(where));
                }
                const bool long_ =
                    !m.text.contains(QLatin1Char('\n')) &&
                    QFontMetrics(QApplication::font("QMessageBoxLabel")).horizontalAdvance(m.text) >
                        42 * characterWidth;
                if (long_) QVERIFY2(seen_.last().lines >= 2, qPrintable(where));
            }
        }
    }
};

int main(int argc, char* argv[]) {
    // As the program does, so that a QT_FONT_DPI of 110 or 144 lays the window
    // out for that many pixels per inch.
    narabio::platform::UseWholeDevicePixelRatios();
    QApplication app(argc, argv);
    WindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
