// The explanation window, the entries behind an entry and the line numbers of
// the results panel: the popup menu's items after コピー and すべてコピー, the
// routes that open the window, what it shows as the history changes, and the
// gutter.

#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QElapsedTimer>
#include <QMenu>
#include <QShortcut>
#include <QTextEdit>
#include <memory>

#include "tests/ui/WindowFixture.h"
#include "ui/ExplanationWindow.h"
#include "ui/Zoom.h"

using namespace narabio::window_tests;

using narabio::EntryList;
using narabio::ExplanationWindow;
using narabio::TMform;

// Drives the main window as a user would and checks the explanation window it opens, the origins
// shown there for an entry, and the line numbers of the results panel. A test runs a command
// through a button, a menu item or a key, then reads the outcome back through helpers that look
// controls up by object name. Paragraphs can be counted after the command has returned, so the
// tests read them through settled(), which waits for the counting to end. window() is null until a
// route has opened the window, and text() may be called only after that.
class ExplanationTest : public narabio::window_tests::WindowFixture {
    Q_OBJECT

    QMenu* menu() { return child<QMenu>("PopupMenu1"); }
    // Searches the popup menu by object name, so a test does not hang on a caption. An unknown
    // name ends the run in qFatal, which is why callers use the result without a null check.
    QAction* item(const char* name) {
        for (QAction* a : menu()->actions()) {
            if (a->objectName() == QLatin1String(name)) return a;
        }
        qFatal("no item %s", name);
    }
    // Asked of the form anew on each call, so the result stays right when a test replaces form_.
    // Null as long as nothing has opened the window.
    ExplanationWindow* window() { return form_->explanation(); }
    // Uses window() without a check: the explanation must have been opened before.
    QTextEdit* text() { return window()->findChild<QTextEdit*>(QStringLiteral("explanationText")); }
    // The window's text once every paragraph is counted.
    QString settled() {
        // With no window there is nothing to wait for, and the empty text makes the caller's
        // comparison fail.
        if (!window()) return {};
        // Waits in steps of 10 ms with the event loop running, so that results of the counting can
        // arrive. After 20 seconds it gives up, and the marker returned below matches none of the
        // expected texts.
        QElapsedTimer clock;
        clock.start();
        while (window()->counting() && clock.elapsed() < 20000) QTest::qWait(10);
        // Handles the events still queued when the counting ends, before the text is read.
        QCoreApplication::processEvents();
        return window()->counting() ? QStringLiteral("<still counting>") : window()->text();
    }

  private slots:
    void menuItemsComeAfterTheCopies() {
        const QList<QAction*> items = menu()->actions();
        // The count is checked first because the indexing below needs four items; a failed
        // QCOMPARE leaves the function.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0]->objectName(), QStringLiteral("mcopy"));
        QCOMPARE(items[1]->objectName(), QStringLiteral("mall"));
        QCOMPARE(items[2]->objectName(), QStringLiteral("mexplain"));
        QCOMPARE(items[2]->text(), QStringLiteral("説明"));
        QCOMPARE(items[3]->objectName(), QStringLiteral("mlines"));
        QCOMPARE(items[3]->text(), QStringLiteral("行番号"));
        QVERIFY(items[3]->isCheckable());
        QVERIFY(!items[3]->isChecked());
        // Nothing of the window exists before it is asked for.
        QVERIFY(!window());

        // Both are named for assistive technologies while the menu is open.
        menu()->popup(memo1()->mapToGlobal(QPoint(4, 4)));
        // popup() returns at once, unlike exec(), so the test waits here until the menu is up.
        QTRY_VERIFY(menu()->isVisible());
        QAccessibleInterface* m = QAccessible::queryAccessibleInterface(menu());
        QStringList names;
        for (int i = 0; i < m->childCount(); ++i) names << m->child(i)->text(QAccessible::Name);
        QVERIFY2(names.contains(QStringLiteral("説明")), qPrintable(names.join(u',')));
        QVERIFY2(names.contains(QStringLiteral("行番号")), qPrintable(names.join(u',')));
        menu()->hide();
    }

    // The menu item, Alt+S and the item's accessible action all open the one window.
    void everyRouteOpensTheWindow_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("menu") << QStringLiteral("menu");
        QTest::newRow("Alt+S") << QStringLiteral("key");
        QTest::newRow("accessible action") << QStringLiteral("accessible");
    }
    void everyRouteOpensTheWindow() {
        QFETCH(QString, route);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        generate(QStringLiteral("ABCD"), 4);
        // The second round opens the window again after it was closed. Together with the count
        // behind the loop this shows that one window is used again and again.
        for (int round = 0; round < 2; ++round) {
            if (route == QLatin1String("menu")) {
                item("mexplain")->trigger();
            } else if (route == QLatin1String("key")) {
                // By default a shortcut is matched only in the active window, so activation is
                // awaited before the key is sent.
                form_->activateWindow();
                QTRY_VERIFY(form_->isActiveWindow());
                QTest::keyClick(form_.get(), Qt::Key_S, Qt::AltModifier);
            } else {
                menu()->popup(memo1()->mapToGlobal(QPoint(4, 4)));
                QTRY_VERIFY(menu()->isVisible());
                QAccessibleInterface* m = QAccessible::queryAccessibleInterface(menu());
                // Stays null when no child of the menu carries the name, which the check behind
                // the loop reports.
                QAccessibleInterface* entry = nullptr;
                for (int i = 0; i < m->childCount(); ++i) {
                    if (m->child(i)->text(QAccessible::Name) == QStringLiteral("説明"))
                        entry = m->child(i);
                }
                QVERIFY(entry && entry->actionInterface());
                entry->actionInterface()->doAction(kPress);
                QTRY_VERIFY(!menu()->isVisible());
            }
            QTRY_VERIFY(window() && window()->isVisible());
            QVERIFY(window()->isWindow());
            // Non-modal, so the main window goes on taking input while the explanation is open.
            QCOMPARE(window()->windowModality(), Qt::NonModal);
            QCOMPARE(window()->windowTitle(), QStringLiteral("説明 — ナラビオ"));
            QVERIFY(
                settled().startsWith(QStringLiteral("順列（24 件）：₄P₄ = 4 × 3 × 2 × 1 = 24。")));
            // Closing must only hide the window: the next line still reads it, and the next round
            // shows it again.
            window()->close();
            QVERIFY(!window()->isVisible());
        }
        QCOMPARE(form_->findChildren<ExplanationWindow*>().size(), 1);
        // Closed, it keeps none of the lists, so that a reset frees them.
        QCOMPARE(window()->heldSteps(), std::size_t{0});
        // A step made while the window is closed must not make it hold lists again.
        click(button("sbCir"));
        QCOMPARE(window()->heldSteps(), std::size_t{0});
    }

    void textIsReadOnlyAndNamed() {
        item("mexplain")->trigger();
        QVERIFY(text()->isReadOnly());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(text());
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("説明"));
        QVERIFY(a->state().readOnly);
        // Nothing has been generated yet, so the window shows its hint in place of paragraphs.
        QCOMPARE(settled(),
                 QStringLiteral(
                     "［順　　列］か［重複順列］で一覧を作ると、ここに段階ごとの説明が出ます。"));
        QVERIFY(a->textInterface());
        QCOMPARE(a->textInterface()->text(0, a->textInterface()->characterCount()),
                 text()->toPlainText());
        // An assistive technology cannot write into it either.
        const QString before = text()->toPlainText();
        // The interface need not offer editing at all. Where it does, inserting, deleting and
        // replacing are each tried and must leave the text as it was.
        if (QAccessibleEditableTextInterface* e = a->editableTextInterface()) {
            e->insertText(0, QStringLiteral("XYZ"));
            QCOMPARE(text()->toPlainText(), before);
            e->deleteText(0, 3);
            QCOMPARE(text()->toPlainText(), before);
            e->replaceText(0, 3, QStringLiteral("XYZ"));
            QCOMPARE(text()->toPlainText(), before);
        }
        // Typing and pasting change nothing.
        text()->setFocus();
        QTest::keyClicks(text(), QStringLiteral("XYZ"));
        QCOMPARE(text()->toPlainText(), window()->text());
        QVERIFY(!window()->text().contains(QStringLiteral("XYZ")));
    }

    // One paragraph per history line, after each step, undo and reset.
    void followsStepsUndoAndReset() {
        item("mexplain")->trigger();
        generate(QStringLiteral("ABCD"), 4);
        click(button("sbCir"));
        click(button("sbOne"));
        // A paragraph is one line of the plain text, so splitting at the line feeds gives one item
        // for each of the three commands.
        QStringList paragraphs = settled().split(u'\n');
        QCOMPARE(paragraphs.size(), rireki()->document()->blockCount());
        QCOMPARE(paragraphs.size(), 3);
        QVERIFY(paragraphs[1].startsWith(QStringLiteral("円順列化（24 件）：件数は 24 のまま")));
        // The 4 rotations of ABCD count as the same arrangement, so 24 ÷ 4 = 6 entries remain.
        QVERIFY2(paragraphs[2].contains(QStringLiteral("24 → 6: 4 個ずつ同じ (24 ÷ 4 = 6)")),
                 qPrintable(paragraphs[2]));
        QVERIFY(paragraphs[2].contains(QStringLiteral("円順列の式 (4−1)! = 6 と一致します。")));

        click(button("sbUndo"));
        // Undo takes away the paragraph of the last step only; the two before it stay.
        QCOMPARE(settled().split(u'\n').size(), 2);
        click(button("sbJuz"));
        click(button("sbOne"));
        // Groups of 8, as 4 rotations read in 2 directions make, leave 24 ÷ 8 = 3 entries.
        QVERIFY(settled().contains(QStringLiteral("24 → 3: 8 個ずつ同じ (24 ÷ 8 = 3)")));
        click(button("SBinit"));
        QVERIFY(settled().startsWith(QStringLiteral("［順　　列］")));
    }

    // Lists that take longer are counted on a thread: the command does not
    // wait, and the paragraph follows.
    void longListsAreCountedAfterTheCommand() {
        item("mexplain")->trigger();
        // Equal letters in different places count as different here, so ten places give 10! =
        // 3,628,800 entries.
        generate(QStringLiteral("AABBCCDDEE"), 10);
        QVERIFY(!form_->commandRunning());
        QCOMPARE(memo1()->lineCount(), 3628800);
        // Swapping the two letters of a pair changes nothing to see. Five pairs make 2 × 2 × 2 × 2
        // × 2 = 32 equal entries, and 3,628,800 ÷ 32 = 113,400.
        QVERIFY2(settled().contains(QStringLiteral("3,628,800 → 113,400: 32 個ずつ同じ")),
                 qPrintable(window()->text()));
        // A step undone while its paragraph is counted leaves no trace of it.
        click(button("sbOne"));
        click(button("sbUndo"));
        QCOMPARE(settled().split(u'\n').size(), 1);
    }

    // Moving the caret shows which entries of the list before the rewrite
    // became the entry.
    void originsFollowTheCaret() {
        item("mexplain")->trigger();
        QVERIFY(window()->originsText().startsWith(QStringLiteral("結果の一覧でデータを選ぶと")));
        generate(QStringLiteral("ABCD"), 4);
        click(button("sbCir"));
        click(button("sbOne"));
        memo1()->setFocus();
        // An empty selection only puts the caret on the first line; nothing is marked.
        memo1()->setSelection({0, 0}, {0, 0});
        QTRY_VERIFY(window()->originsText().contains(QStringLiteral("これになったデータは 4 件")));
        // These are the 4 rotations of ABCD with their lines, counted from 1, in the dictionary
        // order of the 24 entries. Six begin with A, and BCDA is the fourth of those with B: 6 + 4
        // = 10.
        QVERIFY2(window()->originsText().contains(QStringLiteral(
                     "ABCD (1 行目), BCDA (10 行目), CDAB (17 行目), DABC (19 行目)")),
                 qPrintable(window()->originsText()));
        QTest::keyClick(memo1(), Qt::Key_Down);
        QVERIFY(window()->originsText().startsWith(u'「' + memo1()->lineText(1) + u'」'));
        auto* origins = window()->findChild<QPlainTextEdit*>(QStringLiteral("originsText"));
        QVERIFY(origins->isReadOnly());
        const QString shown = origins->toPlainText();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(origins);
        if (QAccessibleEditableTextInterface* e = a->editableTextInterface()) {
            e->insertText(0, QStringLiteral("XYZ"));
            QCOMPARE(origins->toPlainText(), shown);
            e->deleteText(0, 3);
            QCOMPARE(origins->toPlainText(), shown);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(origins)->text(QAccessible::Name),
                 QStringLiteral("選んだデータのもと"));
    }

    // The gutter: off at start, toggled by its item, zooming with the panel;
    // copies and the accessible text hold no numbers.
    void lineNumbers() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        generate(QStringLiteral("ABCD"), 4);
        QVERIFY(!memo1()->lineNumbersVisible());
        QCOMPARE(memo1()->gutterWidth(), 0);
        // Where the viewport starts without a gutter; the shift to the right and the way back are
        // measured from here.
        const int left = memo1()->viewport()->x();
        const QString accessibleBefore = [&] {
            QAccessibleTextInterface* t =
                QAccessible::queryAccessibleInterface(memo1())->textInterface();
            return t->text(0, t->characterCount());
        }();

        item("mlines")->trigger();
        QVERIFY(item("mlines")->isChecked());
        QVERIFY(memo1()->lineNumbersVisible());
        const int gutter = memo1()->gutterWidth();
        QVERIFY(gutter > 0);
        QCOMPARE(memo1()->viewport()->x(), left + gutter);
        auto* g = memo1()->findChild<QWidget*>(QStringLiteral("gutter"));
        QVERIFY(g && g->isVisible());
        // QRect::right() is the last pixel inside, so with + 1 the gutter ends exactly where the
        // viewport begins.
        QCOMPARE(g->geometry().right() + 1, memo1()->viewport()->x());

        memo1()->selectAll();
        // Two entries of four letters, each with its CR LF: 2 × (4 + 2) = 12 characters.
        QCOMPARE(memo1()->selectedText().left(12), QStringLiteral("ABCD\r\nABDC\r\n"));
        QAccessibleTextInterface* t =
            QAccessible::queryAccessibleInterface(memo1())->textInterface();
        QCOMPARE(t->text(0, t->characterCount()), accessibleBefore);
        click(button("SBCopyAll"));
        QVERIFY(clipboardText().startsWith(QStringLiteral("ABCD\r\nABDC\r\n")));

        // Wider as the panel zooms in.
        CtrlWheel(memo1()->viewport(), 120);
        CtrlWheel(memo1()->viewport(), 120);
        QVERIFY(narabio::PanelZoom::of(memo1())->percent() > 100);
        QVERIFY(memo1()->gutterWidth() > gutter);
        QCOMPARE(g->width(), memo1()->gutterWidth());

        // Room for the longest number: a list of a million lines.
        const int small = memo1()->gutterWidth();
        std::vector<narabio::EntryWord> words(1'000'000, memo1()->list().word(0));
        memo1()->setList(EntryList(memo1()->list().alphabetPtr(), words));
        const QFontMetrics fm = memo1()->fontMetrics();
        // The highest number grows from 24, two digits, to 1,000,000, seven digits, so the gutter
        // must widen by at least five digits.
        QVERIFY(memo1()->gutterWidth() - small >= fm.horizontalAdvance(QStringLiteral("00000")));

        item("mlines")->trigger();
        QVERIFY(!memo1()->lineNumbersVisible());
        QCOMPARE(memo1()->viewport()->x(), left);
        QVERIFY(!g->isVisible());

        // Nothing is kept for the next window.
        item("mlines")->trigger();
        // The new form is built first, then the old one is destroyed. From here on g points to
        // nothing, while memo1() and item() look their controls up in the new form.
        form_ = std::make_unique<TMform>();
        QVERIFY(!memo1()->lineNumbersVisible());
        QVERIFY(!item("mlines")->isChecked());
    }

    // Qt Test runs the slots in the order of their declaration. A new test belongs above this one,
    // or its messages are not yet gathered when this check runs.
    void everyMessageFitsEveryScreen() { verifyEveryMessageFitsEveryScreen(); }
};

// One test object runs all the slots, so the messages the fixture gathers outlive the single
// tests.
NARABIO_WINDOW_TEST_MAIN(ExplanationTest)

#include "test_explanation.moc"
