// The window suites' fixture: a fresh window for every test, the message
// boxes it shows answered as each test expects (and every other one closed
// and reported), the beeps heard, and what the suites share to look at the
// window.

#pragma once

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QMimeData>
#include <QObject>
#include <QPlainTextEdit>
#include <QRect>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "ui/Messages.h"
#include "ui/ResultsView.h"
#include "ui/SpeedButton.h"
#include "ui/Unit1.h"

namespace narabio::window_tests {

using platform::Beep;

inline const QColor kBlue{0, 0, 255};
inline const QColor kMaroon{128, 0, 0};

// The object names of the ten operation buttons.
extern const std::vector<const char*> kOperationButtons;

// The control's own enabled flag (a control inside a closed area keeps it).
bool OwnEnabled(const QWidget* w);

QColor CaptionColour(const QWidget* w);

// A design rectangle (110 pixels per inch) on a screen of ppi pixels per inch:
// the edges are scaled, so neighbours stay flush.
QRect Scaled(int ppi, int left, int top, int width, int height);

void CtrlWheel(QWidget* viewport, int delta);

// Runs an accessible action of a control as an assistive technology does,
// then delivers the click it asked for. False when the control does not offer
// the action.
bool Act(QWidget* w, const QString& action);

// What of a message box's text does not show, if anything: the text as the
// label lays it out at its width must lie inside the label, and the label
// inside the box.
QString Misfit(const QMessageBox* box);

// A message as the program shows it.
struct Message {
    QString text;
    messages::Type type = messages::Type::Warning;
    messages::Buttons buttons = messages::Buttons::Ok;
};

Message MessageOf(const QMessageBox* box);

QString Q(std::u16string_view s);

// Messages the tests do not all bring about through the window: the engine's
// refusals, made by the engine itself with long numbers in them, the command
// layer's warnings, and the two texts of running out of memory, as the
// program words them.
QList<Message> MessagesNotAllShownHere();

// The texts of the window's own messages that stay on one line wherever the
// screen has room for them.
extern const QStringList kOneLineTexts;

inline const QString kPress = QAccessibleActionInterface::pressAction();
inline const QString kToggle = QAccessibleActionInterface::toggleAction();

QString TextOf(const QWidget* w);

// The base of every window suite. Its slots are Qt Test's init and cleanup;
// the suites add their test functions.
class WindowFixture : public QObject {
    Q_OBJECT

  protected:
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
    void handleBoxes();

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

    // Every message the suite has shown, and those it cannot all bring about,
    // on every screen the platform has (the window tests are given screens
    // from 1024 to 3840 pixels wide), at the pixels per inch of the run: the
    // text lies wholly inside the box (see handleBoxes); short texts keep one
    // line, long ones wrap. Each suite runs it last, so that it has every
    // message the suite's other tests have met.
    void verifyEveryMessageFitsEveryScreen();

  private slots:
    void initTestCase();
    void init();
    void cleanup();
};

}  // namespace narabio::window_tests

// The entry of a window suite: the window is laid out for the pixels per inch
// that QT_FONT_DPI gives, as the program does.
#define NARABIO_WINDOW_TEST_MAIN(TestClass)             \
    int main(int argc, char* argv[]) {                  \
        narabio::platform::UseWholeDevicePixelRatios(); \
        QApplication app(argc, argv);                   \
        TestClass test;                                 \
        QTEST_SET_MAIN_SOURCE_PATH                      \
        return QTest::qExec(&test, argc, argv);         \
    }
