#include "ui/CommandGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "platform/Platform.h"
#include "ui/SpeedButton.h"

namespace narabio {

CommandGate::CommandGate(QWidget* window, GatedWindow& hooks)
    : QObject(nullptr), window_(window), hooks_(hooks) {}

void CommandGate::Run(const std::function<void()>& command) {
    if (running_) return;
    running_ = true;
    pumpTimer_.start();
    struct Guard {
        CommandGate* gate;
        ~Guard() {
            gate->running_ = false;
            gate->hooks_.FlushStatus();
        }
    } guard{this};
    command();
    // What the command left behind under the pointer, then a close that was
    // asked for meanwhile.
    running_ = false;
    hooks_.CommandEnded();
    if (closePending_) {
        closePending_ = false;
        QTimer::singleShot(0, window_, [w = window_] { w->close(); });
    }
}

void CommandGate::PumpEvents() {
    hooks_.FlushStatus();
    platform::YieldToSystem();
    QCoreApplication::processEvents();
    pumpTimer_.restart();
}

bool CommandGate::ReadF1Latch() {
    // Called for every entry: look at the clock only now and then.
    // The engine calls here only every kQuietPolls + 1 polls (QuietPolls):
    // between two calls no event is handled, so the window's latch cannot
    // change; a press that the system's latch holds is seen at the next call.
    if (running_ && pumpTimer_.elapsed() >= pumpIntervalMs_) PumpEvents();
    return platform::ReadF1Latch(f1Latch_);
}

std::uint32_t CommandGate::QuietPolls() const { return running_ ? kQuietPolls : 0; }

bool CommandGate::DeferClose() {
    // Never end in the middle of a step: close once the command is over.
    if (running_) closePending_ = true;
    return running_;
}

bool CommandGate::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != window_) return false;
    // A control pressed by an assistive technology or a key, like a click:
    // the buttons click themselves, the window handles the others.
    if (event->type() == SpeedButton::clickRequestType()) {
        return running_ || hooks_.FilterInput(w, event);
    }

    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
                if (event->type() == QEvent::KeyPress) f1Latch_ = true;
                return true;
            }
            if (running_) return true;
            break;
        case QEvent::MouseButtonPress:
            // A tap on the F1 hint, where there is no F1 key (a tablet).
            if (running_ && w->objectName() == QLatin1String("labelm")) f1Latch_ = true;
            if (running_) return true;
            break;
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (running_) return true;
            break;
        default:
            break;
    }
    return hooks_.FilterInput(w, event);
}

}  // namespace narabio
