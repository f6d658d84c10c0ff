/*
 * Runs the real main window under test and answers the message boxes it opens. A test queues the
 * boxes it expects; handleBoxes, called by a timer, records each visible box, checks that its text
 * fits and clicks a button. Surprises and misfits are only collected there, and cleanup turns them
 * into failures once the window is gone. init resets the lists for each test except shown_, which
 * gathers distinct messages across tests for verifyEveryMessageFitsEveryScreen.
 */
#include "tests/ui/WindowFixture.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "control/CommandTable.h"
#include "engine/Engine.h"
#include "tests/support/ScriptedWindow.h"
#include "ui/Fonts.h"
#include "ui/Texts.h"

namespace narabio::window_tests {

using platform::Beep;

// Taken from the command table, so an operation added there is included here without a change.
const std::vector<const char*> kOperationButtons = [] {
    std::vector<const char*> names;
    for (const narabio::CommandRow& row : narabio::kCommandTable) {
        if (!row.generates()) names.push_back(narabio::ControlName(row.control));
    }
    return names;
}();

// The attribute tells whether the widget itself was disabled. isEnabled() would also be false when
// only a parent is disabled.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

QColor CaptionColour(const QWidget* w) { return w->palette().color(QPalette::ButtonText); }

QRect Scaled(int ppi, int left, int top, int width, int height) {
    const auto s = [ppi](int v) { return qRound(v * ppi / 110.0); };
    // The size is the difference of two rounded edges, so neighbours still meet after scaling. At
    // 144 ppi, left 5 and width 5 give x 7 and width 6, ending at 13 where the next control
    // starts; rounding the width alone would give 7 and overlap it. At 110 ppi the values are
    // unchanged.
    return QRect(s(left), s(top), s(left + width) - s(left), s(top + height) - s(top));
}

void CtrlWheel(QWidget* viewport, int delta) {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

bool Act(QWidget* w, const QString& action) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action)) return false;
    actions->doAction(action);
    // Delivers a click request still posted to w, so that its effect is complete when Act returns.
    // Other kinds of posted event stay queued.
    QCoreApplication::sendPostedEvents(w, SpeedButton::clickRequestType());
    return true;
}

// Returns an empty string when the text fits, otherwise a description with the measurements.
QString Misfit(const QMessageBox* box) {
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return QStringLiteral("no label");
    const QRect inside = label->contentsRect();
    const int flags = int(label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop |
                      (label->wordWrap() ? Qt::TextWordWrap : 0);
    // The text is laid out at the label's real width but with almost unlimited height, so overflow
    // shows as a rectangle taller than the label: three lines of 20 pixels in a label 40 high give
    // 60 and fail the test below.
    const QRect text = label->fontMetrics().boundingRect(
        QRect(inside.left(), inside.top(), inside.width(), 1 << 20), flags, label->text());
    // The label may hold its text and still stick out of the box, so both are checked.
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

Message MessageOf(const QMessageBox* box) {
    using narabio::messages::Buttons;
    // The button set is worked out from the captions: Ok stands unless a No or Cancel button is
    // found. Any icon other than Information counts as Warning.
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
    // QChar and char16_t are both 16 bits wide, so the units are copied as they are, and the
    // result does not depend on s staying alive.
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

QList<Message> MessagesNotAllShownHere() {
    using narabio::messages::Buttons;
    using narabio::messages::Type;
    QList<Message> list;
    // Runs the engine on a scripted window with ten letters and collects the warnings it gives, so
    // these texts follow the engine's wording and number formatting.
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

const QStringList kOneLineTexts = {
    QStringLiteral("終了しますよ"),
    QStringLiteral("中断します"),
    QStringLiteral("クリップボードに大きなデータが残っています.消去しますか？"),
    QStringLiteral("最初からやり直すには［初期化］をクリックします."),
    QStringLiteral("全データを表示することができませんでした．"),
};

QString TextOf(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    // Other kinds of widget give the same empty result as a widget without text.
    return {};
}

void WindowFixture::handleBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        if (box->property("answered").toBool()) continue;
        // Marked before anything else happens to the box, because e.after() may run the event loop
        // and let the timer call this method again while the box is still open.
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
        // Only the front of the queue is compared, and a part of the text is enough. A box that
        // comes out of order is reported as unexpected and leaves the queue as it was, so cleanup
        // has the unmet expectation to report too.
        if (!expected_.isEmpty() && box->text().contains(expected_.front().text)) {
            const Expected e = expected_.takeFirst();
            for (QAbstractButton* b : box->buttons()) {
                // The whole caption must match, including the mnemonic, as in "いいえ(&N)".
                if (b->text() == e.button) target = b;
            }
            if (!target)
                unexpected_.append(QStringLiteral("no button ") + e.button +
                                   QStringLiteral(" on: ") + box->text());
            // Runs before the click, so the callback finds the box still open.
            if (e.after) e.after();
        } else {
            unexpected_.append(box->text());
        }
        // An unexpected box, or one without the wanted button, must be closed too, or a modal box
        // would hold up the test for good.
        if (!target) target = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
        if (target) target->click();
    }
}

void WindowFixture::initTestCase() {
    // Each test destroys its window, which must not end the application between tests.
    QApplication::setQuitOnLastWindowClosed(false);
    narabio::fonts::InstallSubstitutions();
    narabio::platform::SetBeepHookForTesting([this](Beep b) { beeps_.append(b); });
    // While a modal box is open the test function is stuck in the box's own event loop, but a
    // timer still fires there.
    connect(&boxTimer_, &QTimer::timeout, this, [this] { handleBoxes(); });
    boxTimer_.setInterval(10);
}

void WindowFixture::init() {
    expected_.clear();
    seen_.clear();
    unexpected_.clear();
    misfits_.clear();
    beeps_.clear();
    // An earlier test may have left a simulated clipboard fault switched on.
    narabio::platform::SimulateClipboardFailureForTesting(false);
    narabio::platform::SimulateClipboardShortageForTesting(false);
    QGuiApplication::clipboard()->clear();
    // Started before the window exists, so a box opened during its construction or first showing
    // is answered as well.
    boxTimer_.start();
    form_ = std::make_unique<TMform>();
    form_->CentreOnScreen();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QTest::qWait(20);
}

void WindowFixture::cleanup() {
    // Leaves time for about two timer ticks, so a box opened at the very end is still handled
    // before the timer stops.
    QTest::qWait(20);
    boxTimer_.stop();
    // Deleting the window does not ask to close it.
    form_.reset();
    QVERIFY2(unexpected_.isEmpty(), qPrintable(QStringLiteral("unexpected box: ") +
                                               unexpected_.join(QStringLiteral(" | "))));
    // The message can be evaluated even when the check passes, so it must not index an empty list.
    QVERIFY2(expected_.isEmpty(),
             qPrintable(QStringLiteral("box not shown: ") +
                        (expected_.isEmpty() ? QString() : expected_[0].text)));
    QVERIFY2(misfits_.isEmpty(),
             qPrintable(QStringLiteral("text cut off: ") + misfits_.join(QStringLiteral(" | "))));
}

void WindowFixture::verifyEveryMessageFitsEveryScreen() {
    using narabio::messages::Buttons;
    // A copy, because handleBoxes may append to shown_ while the loops below run.
    QList<Message> all = shown_;
    for (const Message& m : MessagesNotAllShownHere()) {
        if (std::none_of(all.begin(), all.end(),
                         [&m](const Message& n) { return n.text == m.text; })) {
            all.append(m);
        }
    }
    // The width of one full-width character in the message font, the unit for the length limit
    // below.
    const int characterWidth =
        QFontMetrics(QApplication::font("QMessageBoxLabel")).horizontalAdvance(QChar(0x3042));
    for (QScreen* screen : QGuiApplication::screens()) {
        QWidget host;
        host.setScreen(screen);
        // The small host window lies on the screen under test, so that the box opened over it is
        // laid out for that screen.
        host.setGeometry(QRect(screen->availableGeometry().center(), QSize(100, 100)));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        for (const Message& m : all) {
            const QString button = m.buttons == Buttons::YesNo ? QStringLiteral("いいえ(&N)")
                                   : m.buttons == Buttons::OkCancel ? QStringLiteral("キャンセル")
                                                                    : QStringLiteral("OK");
            // Queued first because the timer answers the box while Show is running. An empty queue
            // afterwards proves that the box appeared, and seen_.last() is then its record.
            // Cut-off text found on the way goes to misfits_ and fails in cleanup.
            expectBox(m.text, button);
            narabio::messages::Show(&host, m.type, m.text, m.buttons);
            QVERIFY2(expected_.isEmpty(), qPrintable(m.text));
            const QString where = screen->name() + QStringLiteral(": ") + m.text;
            if (kOneLineTexts.contains(m.text)) {
                QVERIFY2(seen_.last().lines == 1, qPrintable(where));
            }
            // A text without line breaks that is wider than 42 full-width characters, such as one
            // of 50, must have been wrapped onto at least two lines.
            const bool long_ =
                !m.text.contains(QLatin1Char('\n')) &&
                QFontMetrics(QApplication::font("QMessageBoxLabel")).horizontalAdvance(m.text) >
                    42 * characterWidth;
            if (long_) QVERIFY2(seen_.last().lines >= 2, qPrintable(where));
        }
    }
}

}  // namespace narabio::window_tests
