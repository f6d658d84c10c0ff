// The commands through their buttons: the start-up state, generation, F1 and
// its question, undo and reset, double clicks, the full history, the about
// message, and input of every kind dropped while a command runs.

#include <QLabel>
#include <QProgressBar>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/Parallel.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Zoom.h"

using namespace narabio::window_tests;

using narabio::PanelZoom;
using narabio::SpeedButton;

class CommandsTest : public narabio::window_tests::WindowFixture {
    Q_OBJECT

  private slots:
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
        QCOMPARE(form_->commands().ListPt(), -1);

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
        QCOMPARE(form_->commands().ListPt(), 0);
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
        QCOMPARE(form_->commands().ListPt(), -1);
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
        QCOMPARE(form_->commands().ListPt(), 0);
        watcher.stop();
    }

    void aTapOnTheF1HintDuringAGenerationAsksAsF1Does() {
        // Where there is no F1 key (a tablet), the red hint takes its place.
        setSource(QStringLiteral("ABCDEFGHIJ"), 7);
        form_->setPumpInterval(0);
        const auto interval = narabio::parallel::PollInterval();
        narabio::parallel::SetPollInterval(std::chrono::milliseconds(0));
        QTimer watcher;
        int taps = 0;
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* hint = child<QLabel>("labelm");
            if (!form_->commandRunning() || !hint->isVisible() || taps++ > 0) return;
            QTest::mouseClick(hint, Qt::LeftButton);
        });
        watcher.start(0);
        expectBox(QStringLiteral("中断します"), QStringLiteral("OK"));
        click(button("sbPM2"));
        narabio::parallel::SetPollInterval(interval);
        watcher.stop();
        QVERIFY(taps > 0);
        QCOMPARE(seen_.size(), 1);
        // OK ends the generation, which then resets everything.
        QCOMPARE(form_->commands().ListPt(), -1);
        QCOMPARE(memo1()->lineCount(), 0);
    }

  private:
    // Input that arrives while a command runs, by any route, is dropped:
    // clicks, typing and a close (which is asked after the command), keys
    // and shortcuts, and the zoom of both panels. The input comes in the
    // first event pump of the running command.
    struct DroppedInput {
        const char* name;
        std::function<void(CommandsTest&)> before;  // sets up; its command is then clicked
        const char* command;
        std::function<void(CommandsTest&)> during;
        std::function<void(CommandsTest&)> after;  // checks
    };
    static const std::vector<DroppedInput>& droppedInputs() {
        static const std::vector<DroppedInput> cases = {
            {"clicks, typing and closing",
             [](CommandsTest& t) {
                 t.setSource(QStringLiteral("ABCDEFGHIJ"), 10);
                 t.expectBox(QStringLiteral("終了しますよ"), QStringLiteral("いいえ(&N)"));
             },
             "sbPM",
             [](CommandsTest& t) {
                 t.click(t.form_->countButton(3));
                 QTest::keyClick(t.child<QLineEdit>("Edit1"), Qt::Key_X);
                 t.form_->close();
             },
             [](CommandsTest& t) {
                 QVERIFY(t.form_->countButton(10)->isChecked());
                 QVERIFY(!t.form_->countButton(3)->isChecked());
                 QCOMPARE(t.child<QLineEdit>("Edit1")->text(), QStringLiteral("ABCDEFGHIJ"));
                 QCOMPARE(t.memo1()->lineCount(), 3628800);
                 QTRY_VERIFY(t.expected_.isEmpty());
                 QVERIFY(t.form_->isVisible());
             }},
            {"keys and shortcuts",
             [](CommandsTest& t) { t.generate(QStringLiteral("ABCDEFGHIJ"), 10); }, "sbDIC",
             [](CommandsTest& t) {
                 QTest::keyClick(t.form_.get(), Qt::Key_Z, Qt::ControlModifier);
                 QTest::keyClick(t.memo1(), Qt::Key_A, Qt::ControlModifier);
             },
             [](CommandsTest& t) {
                 QTest::qWait(20);
                 QCOMPARE(t.form_->commands().ListPt(), 1);
                 QVERIFY(!t.memo1()->hasSelection());
             }},
            {"zoom",
             [](CommandsTest& t) {
                 t.setSource(QStringLiteral("ABCDEFGHIJ"), 10);
                 t.memo1()->setFocus();
             },
             "sbPM",
             [](CommandsTest& t) {
                 QTest::keyClick(t.memo1(), Qt::Key_Plus, Qt::ControlModifier);
                 CtrlWheel(t.memo1()->viewport(), 120);
                 CtrlWheel(t.rireki()->viewport(), 120);
             },
             [](CommandsTest& t) {
                 QCOMPARE(t.memo1()->lineCount(), 3628800);
                 QCOMPARE(PanelZoom::of(t.memo1())->percent(), 100);
                 QCOMPARE(PanelZoom::of(t.rireki())->percent(), 100);
                 // Once it has ended, the same keys zoom.
                 t.memo1()->setFocus();
                 QTest::keyClick(t.memo1(), Qt::Key_Plus, Qt::ControlModifier);
                 QCOMPARE(PanelZoom::of(t.memo1())->percent(), 110);
             }},
        };
        return cases;
    }

  private slots:
    void inputWhileACommandRunsIsDropped_data() {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < droppedInputs().size(); ++i)
            QTest::newRow(droppedInputs()[i].name) << static_cast<int>(i);
    }

    void inputWhileACommandRunsIsDropped() {
        QFETCH(int, row);
        const DroppedInput& input = droppedInputs()[static_cast<std::size_t>(row)];
        input.before(*this);
        bool wasRunning = false;
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            input.during(*this);
        });
        click(button(input.command));
        QVERIFY(wasRunning);
        input.after(*this);
    }

    void undoAndResetThroughTheButtons() {
        generate(QStringLiteral("ABCD"), 4);
        click(button("sbDIC"));
        QCOMPARE(rireki()->document()->blockCount(), 2);
        QCOMPARE(form_->commands().ListPt(), 1);
        click(button("sbUndo"));
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　      24"));
        QCOMPARE(form_->commands().ListPt(), 0);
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
        QCOMPARE(form_->commands().ListPt(), -1);
        QVERIFY(child<QWidget>("Panel7")->isEnabled());
        QVERIFY(!button("sbPM")->isChecked());
        QVERIFY(!OwnEnabled(button("sbUndo")));
        QCOMPARE(child<QLineEdit>("Edit1")->text(), QStringLiteral("ABCD"));

        // A second generation after the reset starts again from line 0.
        click(button("sbPM2"));
        QCOMPARE(memo1()->lineCount(), 256);
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 重複順列　     256"));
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
        QTRY_COMPARE(form_->commands().ListPt(), 0);
        QTest::qWait(50);
        QVERIFY(seen_.isEmpty());
        QCOMPARE(rireki()->document()->blockCount(), 1);
        QVERIFY(button("sbPM")->isChecked());
        // On an operation button that stays open: two steps, both recorded.
        dclick(button("sbDIC"));
        QTRY_COMPARE(form_->commands().ListPt(), 2);
        QCOMPARE(rireki()->document()->blockCount(), 3);
        // On the undo button: two steps back.
        dclick(button("sbUndo"));
        QTRY_COMPARE(form_->commands().ListPt(), 0);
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

    // The 101st step finds the history full: the warning, and nothing changes.
    void fullHistory() {
        generate(QStringLiteral("ABCD"), 4);
        for (int i = 1; i <= 100; ++i) click(button("sbDIC"));
        QCOMPARE(form_->commands().ListPt(), 100);
        beeps_.clear();
        expectBox(QStringLiteral("履歴が一杯です"), QStringLiteral("OK"));
        click(button("sbDIC"));
        QCOMPARE(beeps_, QList<Beep>{Beep::Exclamation});
        QCOMPARE(form_->commands().ListPt(), 100);
        QCOMPARE(rireki()->document()->blockCount(), 101);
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

    void everyMessageFitsEveryScreen() { verifyEveryMessageFitsEveryScreen(); }
};

NARABIO_WINDOW_TEST_MAIN(CommandsTest)

#include "test_window_commands.moc"
