#pragma once

#include <QPoint>
#include <QString>

class QStatusBar;
class QWidget;

namespace narabio {

class CommandGate;

// The status bar's hint: the "hint" of the control under the pointer, or of
// its nearest parent that has one, shown after a blank. It follows the pointer
// while no command runs, and catches up when the command is over.
class StatusHints {
  public:
    StatusHints(QWidget* window, const CommandGate& gate) : window_(window), gate_(gate) {}

    void ShowOn(QStatusBar* bar) { bar_ = bar; }
    // The hint currently shown (without the leading blank).
    QString current() const { return hint_; }

    // The pointer is at globalPos, over the window or one of its controls.
    void PointerAt(const QPoint& globalPos);
    // The pointer has left the window.
    void PointerLeft();
    // After a command: the hint of what is under the pointer now.
    void CommandEnded();
    // Shows the current hint.
    void Display();

  private:
    QWidget* HintControlAt(const QPoint& globalPos) const;

    QWidget* window_;
    const CommandGate& gate_;
    QStatusBar* bar_ = nullptr;
    QString hint_;
    QPoint lastPointer_;
    bool pointerKnown_ = false;
};

}  // namespace narabio
