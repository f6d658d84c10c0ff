#include "ui/SourceGuard.h"

#include <QLineEdit>

#include "ui/CommandGate.h"

namespace narabio {

void SourceGuard::Guard(QLineEdit* edit) {
    edit_ = edit;
    accepted_ = edit->text();
}

bool SourceGuard::Locked() const { return closed_ || gate_.running(); }

QString SourceGuard::text() const { return Locked() ? accepted_ : edit_->text(); }

void SourceGuard::Write(const QString& text) {
    const bool wasWriting = writing_;
    writing_ = true;
    edit_->setText(text);
    writing_ = wasWriting;
}

bool SourceGuard::Changed() {
    if (restoring_) return false;
    if (Locked() && !writing_) {
        // A change that reached the edit anyway (an assistive technology, a
        // call of its own paste or insert) is undone at once.
        restoring_ = true;
        edit_->setText(accepted_);
        restoring_ = false;
        return false;
    }
    accepted_ = edit_->text();
    return true;
}

void SourceGuard::SetOpen(bool open) {
    closed_ = !open;
    // Besides being disabled with its area, the closed edit is read-only:
    // drops, pastes and assistive technologies see an edit that takes no
    // changes. Read-only switches the input method on again when it ends.
    edit_->setReadOnly(!open);
    edit_->setAttribute(Qt::WA_InputMethodEnabled, false);
}

}  // namespace narabio
