#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>

class QWidget;

namespace narabio {

// What the command gate asks of the window it guards.
class GatedWindow {
  public:
    // Draws the work status values the window holds: before events are
    // pumped, and when a command ends.
    virtual void FlushStatus() = 0;
    // A command has ended normally; called before a close that was asked for
    // meanwhile is carried out.
    virtual void CommandEnded() = 0;
    // The window's own look at the input the gate lets through; true when it
    // has taken the event.
    virtual bool FilterInput(QWidget* w, QEvent* event) = 0;

  protected:
    ~GatedWindow() = default;
};

// Runs the window's commands synchronously on the GUI thread, one at a time.
// While one runs, user input to the window is dropped except F1, which is
// latched for the running operation's abort poll; the operation's polls pump
// the events now and then, and a close asked for meanwhile waits until the
// command is over. Installed as an application-wide event filter, it sees all
// input to the window first and hands what it lets through to the window.
class CommandGate : public QObject {
  public:
    CommandGate(QWidget* window, GatedWindow& hooks);

    bool running() const { return running_; }
    // Runs the command inside the guard, unless one is running already.
    void Run(const std::function<void()>& command);
    // Draws the work status and handles the events that are waiting.
    void PumpEvents();
    // The F1 latch, read and cleared for the abort poll; while a command runs,
    // events are pumped first when the pump interval has passed.
    bool ReadF1Latch();
    // Polls the engine may count without asking (none while no command runs).
    std::uint32_t QuietPolls() const;
    // True when a close must wait for the running command; the window closes
    // once the command is over.
    bool DeferClose();
    // Least time between two event pumps from the abort poll (10 ms).
    void setPumpInterval(int milliseconds) { pumpIntervalMs_ = milliseconds; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    GatedWindow& hooks_;

    bool running_ = false;
    bool f1Latch_ = false;
    bool closePending_ = false;

    // Polls the engine may count without asking: the clock is read only then.
    static constexpr std::uint32_t kQuietPolls = 1023;
    int pumpIntervalMs_ = 10;
    QElapsedTimer pumpTimer_;
};

}  // namespace narabio
