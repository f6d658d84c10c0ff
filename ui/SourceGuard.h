#pragma once

#include <QString>

class QLineEdit;

namespace narabio {

class CommandGate;

// Keeps the source edit's text as the input last accepted it. While the input
// area is closed, and while a command runs, changes from any route are undone
// and the source reads the accepted text; the window's own writes stand.
class SourceGuard {
  public:
    explicit SourceGuard(const CommandGate& gate) : gate_(gate) {}

    // Guards the edit, whose present text counts as accepted.
    void Guard(QLineEdit* edit);
    // The source: the accepted text while locked, the edit's otherwise.
    QString text() const;
    // The window's own write, which stands while locked too.
    void Write(const QString& text);
    // Called when the edit's text has changed: true when the change stands,
    // false when it was undone.
    bool Changed();
    // Opens or closes the input area's edit.
    void SetOpen(bool open);

  private:
    bool Locked() const;

    const CommandGate& gate_;
    QLineEdit* edit_ = nullptr;
    QString accepted_;
    bool closed_ = false;
    bool writing_ = false;
    bool restoring_ = false;
};

}  // namespace narabio
