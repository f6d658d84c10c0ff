/*
 * Looks up the control under the pointer, climbs its parents to the first non-empty hint, and on
 * pointer events rewrites the status bar only when that text differs.
 */
#include "ui/StatusHints.h"

#include <QLabel>
#include <QList>
#include <QStatusBar>
#include <QWidget>

#include "ui/CommandGate.h"
#include "ui/SpeedButton.h"

namespace narabio {

void StatusHints::PointerAt(const QPoint& globalPos) {
    // Recorded even while a command runs, so that CommandEnded() can look up the latest position.
    lastPointer_ = globalPos;
    pointerKnown_ = true;
    if (gate_.running()) return;
    QString hint;
    // Outside the window the lookup gives null, so the hint stays empty and replaces the old one.
    for (QWidget* c = HintControlAt(globalPos); c; c = c->parentWidget()) {
        hint = c->property("hint").toString();
        if (!hint.isEmpty() || c == window_) break;
    }
    if (hint == hint_) return;
    hint_ = hint;
    Display();
}

void StatusHints::PointerLeft() {
    if (gate_.running()) return;
    pointerKnown_ = false;
    if (!hint_.isEmpty()) {
        hint_.clear();
        Display();
    }
}

void StatusHints::CommandEnded() {
    if (pointerKnown_) PointerAt(lastPointer_);
}

void StatusHints::Display() {
    if (bar_) bar_->showMessage(QStringLiteral(" ") + hint_);
}

QWidget* StatusHints::HintControlAt(const QPoint& globalPos) const {
    const QPoint local = window_->mapFromGlobal(globalPos);
    if (!window_->rect().contains(local)) return nullptr;
    QWidget* deepest = window_->childAt(local);
    if (!deepest) return window_;
    QList<QWidget*> chain;
    // Prepending puts the outermost container first, so the loop below stops at the outermost
    // disabled one: with an edit in a disabled panel in an enabled group, the group is found.
    for (QWidget* p = deepest; p && p != window_; p = p->parentWidget()) chain.prepend(p);
    // Labels, pictures and speed buttons are found even when disabled; a
    // disabled container is passed over, so the pointer counts as over its parent.
    QWidget* found = window_;
    for (QWidget* c : chain) {
        const bool drawnOnParent = qobject_cast<QLabel*>(c) || qobject_cast<SpeedButton*>(c);
        if (!drawnOnParent && !c->isEnabled()) break;
        found = c;
        if (drawnOnParent) break;
    }
    return found;
}

}  // namespace narabio
