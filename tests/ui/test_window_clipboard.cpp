// The clipboard and closing: the source edit's paste, drop and menu in each
// state, the copy commands and their refusals, the forms served to other
// programs, and the questions at closing.

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QTranslator>
#include <memory>

#include "tests/ui/WindowFixture.h"

using namespace narabio::window_tests;

// Sends synthetic key, drop and context-menu events to a window supplied by the fixture, then
// compares three views of the same input: the edit's text, the engine's letter and the clipboard.
// Qt Test runs the private slots, and a slot with a partner named `_data` runs once for each row
// of that partner's table. Message boxes open inside the click or close that raises them, so a
// test registers the expected text and answer with expectBox first, in the order the boxes will
// appear. Clipboard limits and failures are switched on through setters and simulation calls
// placed just before the action they should hit.
class ClipboardTest : public narabio::window_tests::WindowFixture {
    Q_OBJECT

  private slots:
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
        // The accessibility interface changes text without any key event, so a guard placed only
        // on key handling would miss these calls. Insert, replace, delete and setText are each
        // followed by their own comparison, so a failure names the route that let the change in.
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
        // Called by name through the meta-object, as a slot, and so independent of the key
        // handling tried on the line before.
        QMetaObject::invokeMethod(edit, "paste");
        edit->insert(QStringLiteral("Z"));
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));

        // A drop.
        QMimeData dragged;
        // The events hold only a pointer to this data, so it has to outlive both of them.
        dragged.setText(QStringLiteral("EFGH"));
        const QPointF at = QRectF(edit->rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, {});
        QCoreApplication::sendEvent(edit, &enter);
        QVERIFY(!enter.isAccepted());
        // Sent even though the enter event was refused. A real drag would stop there, but the drop
        // has to leave the text alone on its own account too.
        QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
        QCoreApplication::sendEvent(edit, &drop);
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));
        QVERIFY(form_->engine().letter == u"ABCD");

        // 組合せ化 works on the letters the list was made of.
        click(button("sbcom"));
        // Four different letters give 4! = 24 orders. Each line then shows its letters as ABCD,
        // and the 24 equal lines all stay: nothing is merged, and the history counts 24 for both
        // commands.
        QCOMPARE(memo1()->lineCount(), 24);
        for (int i = 0; i < 24; ++i) QCOMPARE(memo1()->lineText(i), QStringLiteral("ABCD"));
        QCOMPARE(rireki()->toPlainText(),
                 QStringLiteral(" 順　　列　      24\n 組合せ化　      24"));
        QCOMPARE(edit->text(), QStringLiteral("ABCD"));

        // After a reset the edit takes changes again; the input method stays off.
        click(button("SBinit"));
        QVERIFY(!edit->isReadOnly());
        QVERIFY(!edit->testAttribute(Qt::WA_InputMethodEnabled));
        // This is the interface fetched before the reset, and the same call that was refused
        // above. It now goes through, and the engine's letter follows the edit at once, with no
        // further command.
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
        // The rows start from ABCD, the text the edit holds when the test begins. Pasting XY at 2
        // splits it into AB and CD and gives ABXYCD.
        QTest::newRow("at the cursor")
            << 2 << 2 << QStringLiteral("XY") << false << QStringLiteral("ABXYCD");
        // Here `to` lies before `from`: the cursor starts at 3 and moves back two, selecting BC
        // from right to left. XY replaces it between A and D, giving AXYD.
        QTest::newRow("over the selection")
            << 3 << 1 << QStringLiteral("XY") << false << QStringLiteral("AXYD");
        QTest::newRow("Shift+Insert")
            << 4 << 4 << QStringLiteral("E") << true << QStringLiteral("ABCDE");
        // AB stays in front and eight Z fill the ten code units. CD, behind the cursor, is pushed
        // out, so the limit cuts the end of the joined text and does not refuse the paste.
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
        // With this focus reason QLineEdit leaves the selection as it is; focus by Tab would
        // select the whole text.
        edit->setFocus(Qt::OtherFocusReason);
        setClipboard(clipboard);
        edit->setCursorPosition(from);
        // A negative step count marks backwards, and zero leaves the cursor where it was with
        // nothing selected, so one call serves every row.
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
        // Nothing is typed in this row, so there is nothing to undo, and the empty clipboard text
        // offers nothing to paste: it covers the closed state of those items.
        QTest::newRow("start-up") << QStringLiteral("ABCD") << 4 << 4 << QString() << QString()
                                  << false << true;
        QTest::newRow("a selection, a text on the clipboard")
            << QStringLiteral("ABCD") << 1 << 3 << QString() << QStringLiteral("XY") << false
            << true;
        // AB is set and CD typed after it, so the text is ABCD by the time 0 to 4 is selected.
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
        // Without Qt's Japanese catalogue the test still runs: both menus are then in the same
        // other language and can be compared, and only the check of the Japanese wording is left
        // out.
        const bool translated =
            japanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (translated) QCoreApplication::installTranslator(&japanese);
        // QVERIFY and QCOMPARE return from the function when they fail, so the removal sits in a
        // guard that runs on every way out. The guard is declared after the translator and
        // therefore runs before the translator is destroyed.
        const auto untranslate =
            qScopeGuard([&] { QCoreApplication::removeTranslator(&japanese); });
        auto* key = form_->findChild<QShortcut*>(QStringLiteral("sbUndoKey"));
        QVERIFY(key);
        // Has to come before either menu is made: Qt leaves the key out of an item's text when a
        // shortcut in the application already claims it, and that text is fixed when the menu is
        // built.
        key->setEnabled(undoKey);
        auto* edit = child<QLineEdit>("Edit1");
        edit->setFocus(Qt::OtherFocusReason);
        // setText also clears the undo history, so whatever is typed next is the only thing Undo
        // can take back.
        edit->setText(text);
        edit->end(false);
        QTest::keyClicks(edit, typed);
        edit->setCursorPosition(from);
        edit->cursorForward(true, to - from);
        // Comes after the typing, because a read-only edit would ignore the keys.
        edit->setReadOnly(readOnly);
        setClipboard(clipboard);

        // Flattens a menu into strings, the object name first, so that one comparison covers
        // order, wording, state and icon and a failure shows the entry that differs. A separator
        // becomes "---", and a disabled item gets " (closed)" after its text and before its icon
        // name. Keys need no entry of their own, since Qt writes them into the text after a tab.
        const auto items = [](const QMenu* menu) {
            QStringList list{menu->objectName()};
            for (const QAction* a : menu->actions()) {
                list << (a->isSeparator() ? QStringLiteral("---") : a->text()) +
                            (a->isEnabled() ? QString() : QStringLiteral(" (closed)")) +
                            (a->icon().isNull() ? QString() : u' ' + a->icon().name());
            }
            return list;
        };
        // The caller owns the menu that createStandardContextMenu returns. It is made in the same
        // state of edit, clipboard and shortcut as the one opened below; otherwise the two lists
        // could differ for reasons of timing.
        const std::unique_ptr<QMenu> standard(edit->createStandardContextMenu());
        const QPoint at = edit->rect().center();
        QContextMenuEvent asked(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        // sendEvent returns only when the event has been handled, so the menu has to be shown
        // without a nested event loop; the lines below work on it while it is open.
        QCoreApplication::sendEvent(edit, &asked);
        QVERIFY(asked.isAccepted());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->parentWidget(), edit);
        QCOMPARE(items(menu), items(standard.get()));
        // Qt's menu for a read-only edit has no Undo item, so there the first action is a
        // different one.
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
        // `none` means no text in the row. `noText` is what clipboardText gives when the clipboard
        // holds no text at all, which differs from holding an empty one.
        const QString none;
        const QString noText = QStringLiteral("<no text>");
        const QString xy = QStringLiteral("XY");
        const QString z(200000, QLatin1Char('Z'));
        // The item numbers follow Qt's order: 0 undo, 1 redo, 2 a separator, 3 cut, 4 copy, 5
        // paste, 6 delete, 7 a separator, 8 select all. The test types E after ABCD first, so the
        // rows act on ABCDE, and undo brings back ABCD.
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
        // The edit takes ten code units, AB and eight Z, but the clipboard still holds the full
        // 200000 afterwards.
        QTest::newRow("paste of a long text")
            << 2 << 2 << z << none << 5 << QStringLiteral("ABZZZZZZZZ") << none << z;
        // XY is there when the menu opens and PQR when Paste is triggered. ABPQRCDE shows that the
        // text is read at the trigger and not kept from the opening.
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
        // Redo needs something undone, or the item would be disabled and the check before the
        // trigger would fail. The text is ABCD at this point, and redo brings the E back.
        if (item == 1) edit->undo();
        edit->setCursorPosition(from);
        edit->cursorForward(true, to - from);
        // Rows without a text leave the clipboard untouched; those expecting `noText` afterwards
        // rely on it holding no text when the test begins.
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
        // Index 5 is Paste, as in the table above. The pointer is kept so that the item can be
        // triggered later, when the edit's state has changed under the open menu.
        QAction* paste = menu->actions().value(5);
        QVERIFY(paste && paste->isEnabled());
        bool wasRunning = false;
        setSource(QStringLiteral("ABCDEFGHIJ"), 10);
        // The click below returns only after the generation, so the paste has to come from a timer
        // that fires while the command handles events. A failed check inside the lambda would
        // leave only the lambda, so the state is stored and checked afterwards; this also proves
        // that the timer fired during the run and not after it.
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
        // The earlier menu was closed and waited for above, so a popup found here could only come
        // from this second event.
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
            // Deleting five letters through the accessibility interface would leave FGHIJ if it
            // went through. The full 10! = 3628800 lines and the unchanged letter show that
            // neither the edit nor the running command saw a change.
            QAccessible::queryAccessibleInterface(edit)->editableTextInterface()->deleteText(0, 5);
        });
        click(button("sbPM"));
        QVERIFY(wasRunning);
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(memo1()->lineCount(), 3628800);
        QVERIFY(form_->engine().letter == u"ABCDEFGHIJ");
    }

    // Select-all and copy in the results panel are the panel's own keys.
    void selectAllAndCopyInTheResultsPanel() {
        generate(QStringLiteral("ABCD"), 4);
        click(memo1()->viewport());
        QVERIFY(memo1()->hasFocus());
        QTest::keyClick(memo1(), Qt::Key_A, Qt::ControlModifier);
        // 24 lines of four letters with a CR LF between them, but none after the last: 96 + 46 =
        // 142. The copy-all command ends every line with CR LF and so yields 24 * 6 = 144.
        QCOMPARE(memo1()->selectedTextLength(), quint64(24 * 4 + 23 * 2));
        QTest::keyClick(memo1(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), memo1()->selectedText());
        QVERIFY(clipboardText().startsWith(QStringLiteral("ABCD\r\nABDC\r\n")));
        QCOMPARE(form_->commands().ListPt(), 0);
    }

    void copyCommands() {
        // Before any generation the work list is empty: an empty text.
        setClipboard(QStringLiteral("before"));
        // An empty work list still replaces the clipboard: "before" must be gone, not left in
        // place.
        form_->mallClick();
        QCOMPARE(clipboardText(), QString());

        generate(QStringLiteral("ABCD"), 4);
        // Cleared so that the comparison sees this command's text and not something left from an
        // earlier step. The same is done before the next command, which yields the same 144 code
        // units.
        QGuiApplication::clipboard()->clear();
        click(button("SBCopyAll"));
        QString text = clipboardText();
        QCOMPARE(text.size(), 144);
        QVERIFY(text.startsWith(QStringLiteral("ABCD\r\nABDC\r\n")));
        QVERIFY(text.endsWith(QStringLiteral("DCBA\r\n")));

        QGuiApplication::clipboard()->clear();
        form_->mallClick();
        QCOMPARE(clipboardText().size(), 144);
        // Besides copying, this command leaves the panel with a selection and the focus.
        QVERIFY(memo1()->hasSelection());
        QVERIFY(memo1()->hasFocus() || QApplication::focusWidget() == memo1());

        // The popup item and Ctrl+C copy the panel's selection.
        memo1()->setSelection({1, 0}, {3, 2});
        form_->mcopyClick();
        QCOMPARE(clipboardText(), memo1()->selectedText());
        QCOMPARE(clipboardText(), QStringLiteral("ABDC\r\nACBD\r\nAC"));
        // Within a single line no line break is added: columns 1 and 2 of ABCD give BC.
        memo1()->setSelection({0, 1}, {0, 3});
        QTest::keyClick(memo1(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), QStringLiteral("BC"));
    }

    void clipboardRefusalAndFailure() {
        generate(QStringLiteral("ABCD"), 4);
        setClipboard(QStringLiteral("marker"));
        // The text is 144 code units long, one over this limit. The refusal names that length and
        // leaves the marker in place; with the limit at 144 below, the same copy goes through, so
        // the limit itself is still allowed.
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
        QCOMPARE(form_->commands().ListPt(), 0);
        QCOMPARE(memo1()->lineCount(), 24);
        QVERIFY(OwnEnabled(button("SBCopyAll")));
        // The failure is still switched on here. The marker is short, so only the question about
        // the results is expected at closing, not the one about large clipboard data.
        expectBox(QStringLiteral("終了しますよ"), QStringLiteral("はい(&Y)"));
        QVERIFY(form_->close());
    }

    // Running out of memory while the forms of the text are made refuses the
    // copy, and the clipboard keeps what it held.
    void copyRefusedWhenMemoryRunsOut() {
        generate(QStringLiteral("ABCD"), 4);
        setClipboard(QStringLiteral("marker"));
        // Stays on for both routes, the copy of the whole list and the copy of a selection, so
        // each must refuse by itself and keep the marker.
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
        QCOMPARE(form_->commands().ListPt(), 0);
        QCOMPARE(memo1()->lineCount(), 24);

        // The same command now succeeds, so a refusal leaves nothing behind that would block a
        // later copy.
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
        // Kept for the rest of the test: while this array holds the buffer, its address cannot be
        // reused, so an equal address below really means the same storage. constData is used
        // because it does not detach a shared array, which would make a copy.
        const QByteArray bytes = d->data(plain);
        QCOMPARE(bytes, d->text().toUtf8());
        // The results are plain ASCII, one byte to a code unit, so the 144 code units become 144
        // bytes.
        QCOMPARE(bytes.size(), 144);
        QCOMPARE(d->data(plain).constData(), bytes.constData());
        QCOMPARE(d->data(utf8).constData(), bytes.constData());
        // Both temporaries live until the comparison is done, so equal addresses mean one shared
        // string and not a freed block used twice.
        QCOMPARE(d->text().constData(), d->text().constData());
    }

    // The UTF-8 form is the one Qt would make, at its exact length.
    void utf8Form_data() {
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("empty")              << QString();
        QTest::newRow("ASCII with CR LF")   << QStringLiteral("ABCD\r\nDCBA\r\n");
        // U+0080 and U+07FF are the first and last code points that take two bytes; the next row
        // has U+0800 and U+FFFF, the ends of the three-byte range within one code unit.
        QTest::newRow("two-byte")           << QStringLiteral("\u00e9\u07ff\u0080");
        QTest::newRow("three-byte")         << QStringLiteral("あい\u0800\uffff");
        // The two code units of the pair become one sequence of four bytes, so the length is 1 + 4
        // + 1 = 6. Counting each half as three bytes would give 8.
        QTest::newRow("surrogate pair")     << QString::fromUtf16(u"A\U0001F600B");
        // The literal is split before B because a hex escape takes every hex digit that follows,
        // and B is one: joined, it would be read as part of the number.
        QTest::newRow("lone high")          << QString::fromUtf16(u"A\xD83D" u"B");
        QTest::newRow("lone low")           << QString::fromUtf16(u"A\xDE00" u"B");
        QTest::newRow("high at the end")    << QString::fromUtf16(u"AB\xD83D");
        // The first high surrogate stands alone and the second pairs with the low one, so a lone
        // unit must not swallow the one after it.
        QTest::newRow("two highs, one low") << QString::fromUtf16(u"\xD83D\xD83D\xDE00");
        // clang-format on
    }

    void utf8Form() {
        QFETCH(QString, text);
        // Taken from Qt itself, so the rows with lone surrogates follow whatever Qt writes for
        // them and no bytes are spelled out here.
        const QByteArray expected = text.toUtf8();
        QCOMPARE(narabio::platform::Utf8Length(text), expected.size());
        const QByteArray made = narabio::platform::ToUtf8(text);
        QCOMPARE(made, expected);
        // No spare room: the buffer is made at the length counted beforehand, so a wrong count
        // would show up here or in the comparisons above.
        QCOMPARE(made.capacity(), made.size());
        QVERIFY(narabio::platform::SetClipboardText(text));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                 expected);
    }

    void closeConfirmation() {
        generate(QStringLiteral("ABCD"), 4);
        // Drops any sounds from the generation, so that the list holds only those of closing.
        beeps_.clear();
        expectBox(QStringLiteral("終了しますよ"), QStringLiteral("いいえ(&N)"));
        QVERIFY(!form_->close());
        QVERIFY(form_->isVisible());
        QCOMPARE(beeps_, QList<Beep>{Beep::Exclamation});
        QCOMPARE(seen_.last().title, QStringLiteral("警告"));

        // Yes closes; a large clipboard text is asked about after it.
        setClipboard(QString(100001, QLatin1Char('x')));
        expectBox(QStringLiteral("終了しますよ"), QStringLiteral("はい(&Y)"));
        // Registered second because it is asked second, after the first question has been answered
        // with Yes. Answering No here keeps the text but does not stop the window from closing.
        expectBox(QStringLiteral("クリップボードに大きなデータが残っています.消去しますか？"),
                  QStringLiteral("いいえ(&N)"));
        QVERIFY(form_->close());
        QCOMPARE(seen_.last().lines, 1);
        QCOMPARE(clipboardText().size(), 100001);
        // One Exclamation for the refused close, one for the accepted close and an Asterisk for
        // the clipboard question. The extra parentheses keep the commas in the braces from being
        // read as further macro arguments.
        QCOMPARE((QList<Beep>{Beep::Exclamation, Beep::Exclamation, Beep::Asterisk}), beeps_);
    }

    void largeClipboardAtClosing_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("answer");   // empty: no question
        QTest::addColumn<int>("lengthAfter");  // -1: no text left
        // The question starts above 100000 code units: exactly that length closes silently, and
        // one more asks.
        QTest::newRow("100000 asks nothing") << 100000 << QString() << 100000;
        QTest::newRow("100001, No keeps it") << 100001 << QStringLiteral("いいえ(&N)") << 100001;
        QTest::newRow("100001, Yes empties it") << 100001 << QStringLiteral("はい(&Y)") << -1;
    }

    void largeClipboardAtClosing() {
        QFETCH(int, length);
        QFETCH(QString, answer);
        QFETCH(int, lengthAfter);
        setClipboard(QString(length, QLatin1Char('y')));
        // Only the beginning of the message is given, which is enough to recognise the box. With
        // an empty answer no box is registered at all.
        if (!answer.isEmpty()) expectBox(QStringLiteral("クリップボードに大きなデータ"), answer);
        // No result yet: no close confirmation.
        QVERIFY(form_->close());
        const QMimeData* d = QGuiApplication::clipboard()->mimeData();
        // Missing data, data without text and an empty text all count as emptied and become -1, so
        // the result does not depend on how the clipboard reports being empty.
        const bool hasText = d && d->hasText() && !d->text().isEmpty();
        QCOMPARE(hasText ? d->text().size() : -1, lengthAfter);
    }

    // The clipboard held by another program when it is to be emptied: said
    // so, and the window closes all the same.
    void largeClipboardHeldAtClosing() {
        // Put there before the failure is switched on, so that the failure meets the emptying at
        // closing. Yes is answered, yet all 100001 code units remain, and close still returns
        // true.
        setClipboard(QString(100001, QLatin1Char('y')));
        narabio::platform::SimulateClipboardFailureForTesting(true);
        expectBox(QStringLiteral("クリップボードに大きなデータ"), QStringLiteral("はい(&Y)"));
        expectBox(QStringLiteral("クリップボードのデータを消去できませんでした"),
                  QStringLiteral("OK"));
        QVERIFY(form_->close());
        QCOMPARE(clipboardText().size(), 100001);
    }

    void everyMessageFitsEveryScreen() { verifyEveryMessageFitsEveryScreen(); }
};

NARABIO_WINDOW_TEST_MAIN(ClipboardTest)

#include "test_window_clipboard.moc"
