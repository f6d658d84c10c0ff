// Tests of the main window: start-up state, commands through the buttons, F1,
// hints, the count buttons' geometry, copying, closing and the messages.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/Fonts.h"
#include "ui/Platform.h"
#include "ui/ResultsView.h"
#include "ui/SpeedButton.h"
#include "ui/Unit1.h"

using narabio::ResultsView;
using narabio::SpeedButton;
using narabio::TMform;
using narabio::platform::Beep;

namespace {

const QColor kBlue(0, 0, 255);
const QColor kMaroon(128, 0, 0);

const char* const kOperationButtons[] = {"sbcom", "sbCir", "sbJuz", "sbFuk", "sbDIC",
                                         "sbOne", "sbAll", "sbNon", "sbAdj", "sbawy"};

// The control's own enabled flag (a control inside a closed area keeps it).
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

QColor CaptionColour(const QWidget* w) { return w->palette().color(QPalette::ButtonText); }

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
    };

    std::unique_ptr<TMform> form_;
    QList<Expected> expected_;
    QList<Seen> seen_;
    QStringList unexpected_;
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
            seen_.append({box->windowTitle(), box->text(), box->icon()});
            QAbstractButton* target = nullptr;
            if (!expected_.isEmpty() && box->text().contains(expected_.front().text)) {
                const Expected e = expected_.takeFirst();
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == e.button) target = b;
                }
                if (!target) unexpected_.append("no button " + e.button + " on: " + box->text());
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
        beeps_.clear();
        narabio::platform::SimulateClipboardFailureForTesting(false);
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
        QVERIFY2(unexpected_.isEmpty(), qPrintable("unexpected box: " + unexpected_.join(" | ")));
        QVERIFY2(expected_.isEmpty(),
                 qPrintable("box not shown: " + (expected_.isEmpty() ? "" : expected_[0].text)));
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
            QVERIFY2(tab == (w->objectName() == "Edit1") || !w->isVisibleTo(form_.get()),
                     qPrintable(w->objectName() + " " + w->metaObject()->className()));
            QVERIFY(w->toolTip().isEmpty());
        }
    }

    void permutationsThroughTheButton() {
        generate("ABCD", 4);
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
        setSource("ABCDEFGHIJ", 9);
        // Pressed while idle: the first poll asks at once.
        QTest::keyClick(form_.get(), Qt::Key_F1);
        expectBox("中断します", "OK");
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
        setSource("ABCDEFGHIJ", 10);
        // Pump at every look at the clock, so that the test does not depend on
        // how fast the generation runs.
        form_->setPumpInterval(0);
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
        expectBox("中断します", "キャンセル");
        click(button("sbPM"));
        QVERIFY(barSeenMoving > 0);
        QCOMPARE(seen_.size(), 1);
        QCOMPARE(beeps_, QList<Beep>{Beep::Exclamation});
        // Cancel lets the generation run to its end.
        QCOMPARE(memo1()->lineCount(), 3628800);
        QCOMPARE(form_->commands().ListPt, 0);
        watcher.stop();
    }

    void inputWhileACommandRunsIsDropped() {
        setSource("ABCDEFGHIJ", 10);
        // Fires in the first event pump of the running generation.
        bool wasRunning = false;
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            click(form_->countButton(3));
            QTest::keyClick(child<QLineEdit>("Edit1"), Qt::Key_X);
            form_->close();
        });
        // The close asked for meanwhile comes after the command.
        expectBox("終了しますよ", "いいえ(&N)");
        click(button("sbPM"));
        QVERIFY(wasRunning);
        QVERIFY(form_->countButton(10)->isChecked());
        QVERIFY(!form_->countButton(3)->isChecked());
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(memo1()->lineCount(), 3628800);
        QTRY_VERIFY(expected_.isEmpty());
        QVERIFY(form_->isVisible());
    }

    void undoAndResetThroughTheButtons() {
        generate("ABCD", 4);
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
        generate("ABCD", 4);
        QTest::mouseMove(child<QLineEdit>("Edit1"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" "));
        QTest::mouseMove(form_->countButton(2), QPoint(3, 3));
        QCOMPARE(status(), QStringLiteral(" "));
        QTest::mouseMove(button("sbUndo"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 操作を遡る"));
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
        generate("ABCDEFGHIJ", 10);
        QCOMPARE(memo1()->lineCount(), 3628800);
        QCOMPARE(memo1()->lineText(0), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(memo1()->lineText(3628799), QStringLiteral("JIHGFEDCBA"));
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　 3,628,800"));
        click(button("SBCopyAll"));
        const QString text = clipboardText();
        QCOMPARE(text.size(), qsizetype(3628800) * 12);
        QVERIFY(text.startsWith("ABCDEFGHIJ\r\nABCDEFGHJI\r\n"));
        QVERIFY(text.endsWith("JIHGFEDCBA\r\n"));
    }

    void closeConfirmation() {
        generate("ABCD", 4);
        beeps_.clear();
        expectBox("終了しますよ", "いいえ(&N)");
        QVERIFY(!form_->close());
        QVERIFY(form_->isVisible());
        QCOMPARE(beeps_, QList<Beep>{Beep::Exclamation});
        QCOMPARE(seen_.last().title, QStringLiteral("警告"));

        // Yes closes; a large clipboard text is asked about after it.
        setClipboard(QString(100001, QLatin1Char('x')));
        expectBox("終了しますよ", "はい(&Y)");
        expectBox("クリップボードに大きなデータが残っています.消去しますか？", "いいえ(&N)");
        QVERIFY(form_->close());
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
        if (!answer.isEmpty()) expectBox("クリップボードに大きなデータ", answer);
        // No result yet: no close confirmation.
        QVERIFY(form_->close());
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        const bool hasText = d && d->hasText() && !d->text().isEmpty();
        QCOMPARE(hasText ? d->text().size() : -1, lengthAfter);
    }

    void copyCommands() {
        // Before any generation the work list is empty: an empty text.
        setClipboard("before");
        form_->mallClick();
        QCOMPARE(clipboardText(), QString());

        generate("ABCD", 4);
        QGuiApplication::clipboard()->clear();
        click(button("SBCopyAll"));
        QString text = clipboardText();
        QCOMPARE(text.size(), 144);
        QVERIFY(text.startsWith("ABCD\r\nABDC\r\n"));
        QVERIFY(text.endsWith("DCBA\r\n"));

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
        generate("ABCD", 4);
        setClipboard("marker");
        form_->setClipboardLimit(143);
        expectBox("144", "OK");
        click(button("SBCopyAll"));
        QCOMPARE(clipboardText(), QStringLiteral("marker"));
        QCOMPARE(seen_.last().title, QStringLiteral("警告"));

        form_->setClipboardLimit(144);
        click(button("SBCopyAll"));
        QCOMPARE(clipboardText().size(), 144);

        // A clipboard held elsewhere: reported, nothing else changes, and the
        // window can still be closed.
        setClipboard("marker");
        narabio::platform::SimulateClipboardFailureForTesting(true);
        expectBox("クリップボードを開けなかった", "OK");
        click(button("SBCopyAll"));
        QCOMPARE(form_->commands().ListPt, 0);
        QCOMPARE(memo1()->lineCount(), 24);
        QVERIFY(OwnEnabled(button("SBCopyAll")));
        expectBox("終了しますよ", "はい(&Y)");
        QVERIFY(form_->close());
    }

    void restartHintAndAbout() {
        // While the input area is open its free space does nothing.
        click(child<QWidget>("Panel7"));
        QVERIFY(seen_.isEmpty());

        generate("ABCD", 4);
        beeps_.clear();
        expectBox("最初からやり直すには［初期化］をクリックします.", "OK");
        click(child<QLineEdit>("Edit1"));
        QCOMPARE(beeps_, QList<Beep>{Beep::Asterisk});
        QCOMPARE(seen_.last().title, QStringLiteral("情報"));
        QCOMPARE(seen_.last().icon, QMessageBox::Information);
        expectBox("最初からやり直すには", "OK");
        click(child<QWidget>("Panel7"));

        beeps_.clear();
        expectBox("ナラビオ 3.1", "OK");
        click(child<QLabel>("Image1"));
        QVERIFY(beeps_.isEmpty());
        QCOMPARE(seen_.last().title, QStringLiteral("情報"));
    }
};

QTEST_MAIN(WindowTest)
#include "test_window.moc"
