// What a screen reader finds in the window: a frame named by its caption, no
// decoration, a logo that can be pressed, status labels named by their own
// texts, and the history's characters where they are drawn.

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <climits>

#include "tests/ui/WindowFixture.h"
#include "ui/HistoryView.h"

using namespace narabio::window_tests;

using narabio::HistoryView;

class ReaderTest : public narabio::window_tests::WindowFixture {
    Q_OBJECT

  private slots:
    void theWindowIsANamedFrame() {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form_.get());
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Window);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("ナラビオ 3.1"));
    }

    // While the results panel's popup menu is open, it is the window's last
    // child, and its items can be pressed.
    void thePopupMenuIsReachable() {
        generate(QStringLiteral("ABCD"), 4);
        QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(form_.get());
        const int closedCount = frame->childCount();
        auto* menu = child<QMenu>("PopupMenu1");
        menu->popup(memo1()->viewport()->mapToGlobal(QPoint(5, 5)));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(frame->childCount(), closedCount + 1);
        QAccessibleInterface* items = frame->child(closedCount);
        QVERIFY(items && items->object() == menu);
        QCOMPARE(items->role(), QAccessible::PopupMenu);
        QCOMPARE(frame->indexOfChild(items), closedCount);
        QStringList names;
        for (int i = 0; i < items->childCount(); ++i) {
            names << items->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(names, (QStringList{QStringLiteral("コピー"), QStringLiteral("すべてコピー"),
                                     QStringLiteral("説明"), QStringLiteral("行番号")}));
        setClipboard(QString());
        QAccessibleActionInterface* all = items->child(1)->actionInterface();
        QVERIFY(all && all->actionNames().contains(kPress));
        all->doAction(kPress);
        QTRY_COMPARE(clipboardText().size(), 24 * 6);
        menu->close();
        QTRY_COMPARE(frame->childCount(), closedCount);
    }

    // The five arrows are no children of anything; their panels' other
    // children are.
    void theArrowsAreHidden() {
        for (const char* name : {"image9", "Image4", "Image2", "Image3", "Image5"}) {
            auto* arrow = child<QWidget>(name);
            QAccessibleInterface* panel =
                QAccessible::queryAccessibleInterface(arrow->parentWidget());
            QVERIFY2(panel, name);
            for (int i = 0; i < panel->childCount(); ++i) {
                QAccessibleInterface* c = panel->child(i);
                QVERIFY2(c && c->object() != arrow, name);
                QCOMPARE(panel->indexOfChild(c), i);
            }
        }
        QAccessibleInterface* input =
            QAccessible::queryAccessibleInterface(child<QWidget>("Panel7"));
        QStringList names;
        for (int i = 0; i < input->childCount(); ++i)
            names << input->child(i)->object()->objectName();
        QCOMPARE(names, (QStringList{QStringLiteral("Label1"), QStringLiteral("Edit1"),
                                     QStringLiteral("GroupBox1"), QStringLiteral("GroupBox3")}));
    }

    // The logo is a button with a name, whose Press action opens the about
    // message; not while a command runs.
    void theLogoCanBePressed() {
        auto* logo = child<QWidget>("Image1");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(logo);
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("ナラビオについて"));
        QCOMPARE(iface->actionInterface()->actionNames(), QStringList{kPress});
        expectBox(QStringLiteral("ナラビオ 3.1"), QStringLiteral("OK"));
        QVERIFY(Act(logo, kPress));
        QCOMPARE(seen_.size(), 1);
        QCOMPARE(seen_.front().icon, QMessageBox::Information);

        setSource(QStringLiteral("ABCDEFGHIJ"), 9);
        QTimer::singleShot(0, this, [&] { Act(logo, kPress); });
        click(button("sbPM"));
        QCoreApplication::sendPostedEvents();
        QTest::qWait(20);
        QCOMPARE(seen_.size(), 1);
        QVERIFY(unexpected_.isEmpty());
    }

    // A status label is named by its text: none while it is empty, not its
    // group's caption.
    void statusLabelsHaveTheirOwnNames() {
        for (const char* name : {"Label2", "labelP"}) {
            QAccessibleInterface* iface =
                QAccessible::queryAccessibleInterface(child<QLabel>(name));
            QVERIFY2(iface, name);
            QCOMPARE(iface->text(QAccessible::Name), QString());
        }
        form_->setWorkSteps(u"処理 → 表示");
        QCOMPARE(
            QAccessible::queryAccessibleInterface(child<QLabel>("Label2"))->text(QAccessible::Name),
            QStringLiteral("処理 → 表示"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(child<QLabel>("labelm"))->text(QAccessible::Name),
            QStringLiteral("F1キーで処理を中断"));
        // The group itself keeps its caption.
        QCOMPARE(QAccessible::queryAccessibleInterface(child<QWidget>("GroupBox4"))
                     ->text(QAccessible::Name),
                 QStringLiteral("作業状況"));
    }

    // Each character of the history stands where the panel draws it, on
    // the screen: lines scrolled out of view above it, the newest inside it.
    void historyCharacterPositions() {
        auto* history = qobject_cast<HistoryView*>(rireki());
        QVERIFY(history);
        generate(QStringLiteral("ABCD"), 4);
        for (int i = 0; i < 30; ++i) click(button(i % 2 ? "sbDIC" : "sbOne"));
        QTest::qWait(20);
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(history)->textInterface();
        QVERIFY(text);
        QWidget* viewport = history->viewport();
        const QRect panel(viewport->mapToGlobal(QPoint()), viewport->size());
        int lastTop = INT_MIN;
        for (const int line : {0, 1, 29, 30}) {
            const int start = history->document()->findBlockByNumber(line).position();
            const QRect first = text->characterRect(start);
            const QRect second = text->characterRect(start + 1);
            const QRect drawn = history->lineRect(line);
            QCOMPARE(first.top(), viewport->mapToGlobal(drawn.topLeft()).y());
            QVERIFY(first.height() > 0 && first.height() <= drawn.height());
            QVERIFY(first.top() > lastTop);
            lastTop = first.top();
            // Along the line, one character after the other.
            QCOMPARE(second.top(), first.top());
            QVERIFY(second.left() > first.left() && second.left() <= first.right() + 1);
            QVERIFY(first.left() >= panel.left() && first.left() < panel.left() + 10);
            // And back: the offset at a point inside a character that shows.
            if (panel.contains(first)) QCOMPARE(text->offsetAtPoint(first.center()), start);
        }
        // The newest line shows whole, inside the panel; the first is out of view above.
        const int newest = history->document()->lastBlock().position();
        QVERIFY(panel.contains(text->characterRect(newest)));
        QVERIFY(text->characterRect(0).bottom() < panel.top());
        QCOMPARE(text->text(newest, newest + 6), QStringLiteral(" 辞書順整列"));
    }

    void everyMessageFitsEveryScreen() { verifyEveryMessageFitsEveryScreen(); }
};

NARABIO_WINDOW_TEST_MAIN(ReaderTest)

#include "test_window_reader.moc"
