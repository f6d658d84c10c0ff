// The keyboard, assistive technologies and zoom: the keys of the window, the
// buttons as a screen reader sees them and their accessible actions, the
// history's lines, where the focus goes, and zooming the panels.

#include <QKeySequence>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "tests/ui/WindowFixture.h"
#include "ui/Accessibility.h"
#include "ui/KeyTable.h"
#include "ui/Zoom.h"

using namespace narabio::window_tests;

namespace {

QString Q8(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

using narabio::kKeyTable;
using narabio::PanelZoom;
using narabio::SpeedButton;
using narabio::TMform;

class AccessTest : public narabio::window_tests::WindowFixture {
    Q_OBJECT

  private slots:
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

    void returnInTheSourceEditPressesPermutations() {
        auto* edit = child<QLineEdit>("Edit1");
        QTRY_VERIFY(edit->hasFocus());
        // Two letters cannot be taken four at a time: 順　　列 is closed.
        edit->setText(QStringLiteral("AB"));
        QVERIFY(!button("sbPM")->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(form_->commands().ListPt(), -1);

        edit->setText(QStringLiteral("ABCD"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(form_->commands().ListPt(), 0);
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
        QTRY_COMPARE(form_->commands().ListPt(), 0);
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
        QCOMPARE(form_->commands().ListPt(), -1);

        generate(QStringLiteral("ABCD"), 4);
        click(button("sbDIC"));
        click(button("sbOne"));
        QCOMPARE(form_->commands().ListPt(), 2);
        // Wherever the focus is: nowhere, the results panel, the history panel.
        QTest::keyClick(form_.get(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(form_->commands().ListPt(), 1);
        memo1()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(memo1(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(form_->commands().ListPt(), 0);
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　      24"));
        rireki()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(rireki(), Qt::Key_Z, Qt::ControlModifier);
        // The undo of the generation resets and gives the source edit the focus.
        QTRY_COMPARE(form_->commands().ListPt(), -1);
        QVERIFY(child<QWidget>("Panel7")->isEnabled());
        QVERIFY(edit->hasFocus());
        QVERIFY(seen_.isEmpty());
    }

    // Every command, count and the about message from the keyboard alone,
    // with the focus where it is left: in the source edit while the input
    // area is open, on nothing once a generation has closed it. A closed
    // control ignores its key.
    void everyCommandByItsKey() {
        auto* edit = child<QLineEdit>("Edit1");
        QTRY_VERIFY(edit->hasFocus());
        const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : form_.get(), key, modifiers);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        };
        // The counts: Alt+1 to Alt+9, Alt+0 for 10; the edit's text stays.
        edit->setText(QStringLiteral("ABCDEFGHIJ"));
        const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                                  Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
        for (int i = 1; i <= 10; ++i) {
            press(digits[i - 1]);
            QCOMPARE(form_->engine().useno, i);
            for (int j = 1; j <= 10; ++j) QCOMPARE(form_->countButton(j)->isChecked(), i == j);
        }
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJ"));
        QVERIFY(edit->hasFocus());
        // With repetition, then reset, then the permutations.
        edit->setText(QStringLiteral("ABC"));
        press(Qt::Key_3);
        press(Qt::Key_R);
        QCOMPARE(memo1()->lineCount(), 27);
        QVERIFY(button("sbPM2")->isChecked());
        press(Qt::Key_I);
        QCOMPARE(form_->commands().ListPt(), -1);
        QVERIFY(edit->hasFocus());
        edit->setText(QStringLiteral("ABCD"));
        press(Qt::Key_4);
        press(Qt::Key_P);
        QCOMPARE(form_->commands().ListPt(), 0);
        QCOMPARE(memo1()->lineCount(), 24);
        // The input area is closed: its keys do nothing.
        press(Qt::Key_2);
        press(Qt::Key_R);
        QCOMPARE(form_->engine().useno, 4);
        QCOMPARE(form_->commands().ListPt(), 0);

        // Every operation by its key, each undone by Ctrl+Z.
        const std::pair<const char*, Qt::Key> operations[] = {
            {"sbcom", Qt::Key_K}, {"sbCir", Qt::Key_O}, {"sbJuz", Qt::Key_J}, {"sbFuk", Qt::Key_M},
            {"sbDIC", Qt::Key_D}, {"sbOne", Qt::Key_U}, {"sbAll", Qt::Key_A}, {"sbNon", Qt::Key_N},
            {"sbAdj", Qt::Key_T}, {"sbawy", Qt::Key_W},
        };
        for (const auto& [name, key] : operations) {
            const narabio::CommandRow* row = nullptr;
            for (const narabio::CommandRow& r : narabio::kCommandTable) {
                if (std::string_view(narabio::ControlName(r.control)) == name) row = &r;
            }
            QVERIFY2(row, name);
            press(key);
            QVERIFY2(form_->commands().ListPt() == 1, name);
            QCOMPARE(rireki()->document()->lastBlock().text().left(row->caption.size() + 1),
                     QStringLiteral(" ") + Q(row->caption));
            press(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(form_->commands().ListPt(), 0);
        }
        // A closed operation: after the combination, the circular one is.
        press(Qt::Key_K);
        press(Qt::Key_O);
        QCOMPARE(form_->commands().ListPt(), 1);

        // The copy, and the about message.
        setClipboard(QString());
        press(Qt::Key_C);
        QCOMPARE(clipboardText().size(), 24 * 6);
        expectBox(QStringLiteral("ナラビオ 3.1"), QStringLiteral("OK"));
        press(Qt::Key_V);
        QTRY_COMPARE(seen_.size(), 1);
        QCOMPARE(seen_.front().icon, QMessageBox::Information);
        QVERIFY(unexpected_.isEmpty());
    }

    // Keys pressed while a command runs are dropped, as clicks are.
    void keysDuringACommandAreDropped() {
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        bool wasRunning = false;
        QTimer::singleShot(0, this, [&] {
            wasRunning = form_->commandRunning();
            for (const Qt::Key key : {Qt::Key_3, Qt::Key_R, Qt::Key_D, Qt::Key_I, Qt::Key_V}) {
                QTest::keyClick(form_.get(), key, Qt::AltModifier);
            }
        });
        click(button("sbPM"));
        QVERIFY(wasRunning);
        QCoreApplication::sendPostedEvents();
        QTest::qWait(20);
        QCOMPARE(form_->commands().ListPt(), 0);
        QVERIFY(form_->countButton(10)->isChecked());
        QVERIFY(!button("sbPM2")->isChecked());
        QCOMPARE(rireki()->document()->blockCount(), 1);
        QVERIFY(seen_.isEmpty());
    }

    // Each key is its control's accessible key binding; no two controls share
    // one, and none takes a key kept for later.
    void keysAreAccessibleKeyBindings() {
        QSet<QString> keys;
        for (const narabio::KeyRow& row : kKeyTable) {
            const QString text = Q8(row.key);
            QVERIFY2(!keys.contains(text), qPrintable(text));
            keys.insert(text);
            for (const std::string_view reserved : narabio::kReservedKeys) {
                QVERIFY2(row.key != reserved, qPrintable(text));
            }
            QAccessibleInterface* iface =
                QAccessible::queryAccessibleInterface(child<QWidget>(row.object));
            QVERIFY2(iface && iface->actionInterface(), row.object);
            QCOMPARE(iface->actionInterface()->keyBindingsForAction(kPress),
                     QStringList{QKeySequence::fromString(text, QKeySequence::PortableText)
                                     .toString(QKeySequence::NativeText)});
        }
        // Every command button and count button has a key.
        QStringList buttons{QStringLiteral("SBinit"), QStringLiteral("sbUndo"),
                            QStringLiteral("SBCopyAll")};
        for (const narabio::CommandRow& row : narabio::kCommandTable) {
            buttons << QString::fromLatin1(narabio::ControlName(row.control));
        }
        for (int i = 1; i <= 10; ++i) buttons << form_->countButton(i)->objectName();
        for (const QString& name : buttons) {
            QVERIFY2(std::any_of(std::begin(kKeyTable), std::end(kKeyTable),
                                 [&name](const narabio::KeyRow& k) {
                                     return QString::fromLatin1(k.object) == name;
                                 }),
                     qPrintable(name));
        }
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
        QCOMPARE(form_->commands().ListPt(), -1);
        focusBackFromTheBox();

        // Refused before it started: 10^10 entries are too many.
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        QVERIFY(focusResults());
        expectBox(QStringLiteral("順列の個数が多すぎます"), QStringLiteral("OK"));
        click(button("sbPM2"));
        QCOMPARE(form_->commands().ListPt(), -1);
        focusBackFromTheBox();
    }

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
        QCOMPARE(form_->commands().ListPt(), -1);

        // Toggle on 順　　列 makes the list, as a click does.
        QVERIFY(Act(button("sbPM"), kToggle));
        QCOMPARE(memo1()->lineCount(), 24);
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　      24"));
        QCOMPARE(form_->commands().ListPt(), 0);
        QVERIFY(button("sbPM")->isChecked());
        QVERIFY(!child<QWidget>("Panel7")->isEnabled());
        // Closed now: toggling it again leaves it down and runs nothing, and
        // the count buttons in the closed area do not move.
        QVERIFY(Act(button("sbPM"), kToggle));
        QVERIFY(Act(form_->countButton(2), kToggle));
        QVERIFY(button("sbPM")->isChecked());
        QVERIFY(form_->countButton(4)->isChecked());
        QCOMPARE(form_->commands().ListPt(), 0);

        // Every operation, then 戻る.
        for (const narabio::CommandRow& row : narabio::kCommandTable) {
            if (row.generates()) continue;
            const char* name = narabio::ControlName(row.control);
            QVERIFY2(Act(button(name), kPress), name);
            QCOMPARE(form_->commands().ListPt(), 1);
            QCOMPARE(rireki()->document()->lastBlock().text().left(row.caption.size() + 1),
                     QStringLiteral(" ") + QString::fromStdU16String(std::u16string(row.caption)));
            QVERIFY(Act(button("sbUndo"), kPress));
            QCOMPARE(form_->commands().ListPt(), 0);
            QCOMPARE(memo1()->lineCount(), 24);
        }

        QVERIFY(Act(button("SBCopyAll"), kPress));
        QCOMPARE(clipboardText().size(), 144);

        // 戻る on the generation resets; so does 初期化.
        QVERIFY(Act(button("sbUndo"), kPress));
        QCOMPARE(form_->commands().ListPt(), -1);
        QVERIFY(!button("sbPM")->isChecked());
        QVERIFY(child<QWidget>("Panel7")->isEnabled());
        QVERIFY(Act(button("sbPM2"), kPress));
        QCOMPARE(memo1()->lineCount(), 256);
        QVERIFY(button("sbPM2")->isChecked());
        QVERIFY(Act(button("SBinit"), kPress));
        QCOMPARE(form_->commands().ListPt(), -1);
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
        QCOMPARE(form_->commands().ListPt(), 0);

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
        QCOMPARE(form_->commands().ListPt(), 0);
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

    // Ctrl with the wheel or with +, - and 0 zooms the panel it is on.
    void zoomOnThePanels() {
        auto* edit = child<QLineEdit>("Edit1");
        edit->setFocus(Qt::OtherFocusReason);
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(edit, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(edit->text(), QStringLiteral("ABCD+-"));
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
        // The keypad's + and - zoom with Ctrl only (in the source edit they
        // are typed, above).
        QTest::keyClick(memo1(), Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(memo1(), Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(results->percent(), 100);
        QTest::keyClick(memo1(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(results->percent(), 110);
        QTest::keyClick(memo1(), Qt::Key_0, Qt::ControlModifier);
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

    void everyMessageFitsEveryScreen() { verifyEveryMessageFitsEveryScreen(); }
};

NARABIO_WINDOW_TEST_MAIN(AccessTest)

#include "test_window_access.moc"
