#include "ui/KeyboardCommands.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>

#include "control/ControlWindow.h"
#include "ui/Platform.h"
#include "ui/SpeedButton.h"
#include "ui/Unit1.h"

namespace narabio {

namespace {

SpeedButton* Button(TMform& form, Control c) {
    return form.findChild<SpeedButton*>(QString::fromLatin1(ControlName(c)));
}

// Presses the button when it is open; a closed one (or one inside the closed
// input area) ignores the key.
void PressIfOpen(SpeedButton* button) {
    if (button->isEnabled()) button->requestClick();
}

// The source is the edit's first ten code units: of a pasted text no more
// can count.
constexpr qsizetype kSourceUnits = 10;

// Pastes into the source edit, as the edit's own would, but of the clipboard's
// text only its start: a long text of another program is neither read whole
// nor waited for longer than the platform file allows.
class SourcePaste final : public QObject {
  public:
    explicit SourcePaste(QLineEdit* edit) : QObject(edit), edit_(edit) {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_) return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->matches(QKeySequence::Paste)) return false;
            // Ctrl+Shift+Insert pastes the selection where the system has one.
            const bool selection = key->key() == Qt::Key_Insert &&
                                   key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   QGuiApplication::clipboard()->supportsSelection();
            if (edit_->isReadOnly()) return true;
            const QString text = platform::ClipboardTextStart(
                kSourceUnits, selection ? QClipboard::Selection : QClipboard::Clipboard);
            if (!text.isEmpty() || edit_->hasSelectedText()) edit_->insert(text);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // The middle button pastes the selection where the system has one.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::MiddleButton ||
                !QGuiApplication::clipboard()->supportsSelection()) {
                return false;
            }
            if (edit_->isReadOnly()) return true;
            edit_->deselect();
            edit_->insert(platform::ClipboardTextStart(kSourceUnits, QClipboard::Selection));
            return true;
        }
        return false;
    }

  private:
    QLineEdit* const edit_;
};

}  // namespace

void InstallKeyboardCommands(TMform& form) {
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    SpeedButton* generate = Button(form, Control::sbPM);
    SpeedButton* undo = Button(form, Control::sbUndo);
    if (!edit || !generate || !undo) return;

    new SourcePaste(edit);

    // Return and the keypad's Enter.
    QObject::connect(edit, &QLineEdit::returnPressed, generate,
                     [generate] { PressIfOpen(generate); });

    // The source edit keeps its own Ctrl+Z while it has the focus; it has it
    // only while the input area is open, when 戻る is closed anyway.
    auto* undoKey = new QShortcut(QKeySequence::Undo, &form);
    undoKey->setObjectName(QStringLiteral("undoKey"));
    undoKey->setContext(Qt::WindowShortcut);
    QObject::connect(undoKey, &QShortcut::activated, undo, [undo] { PressIfOpen(undo); });

    for (const Control c : {Control::SBinit, Control::sbUndo, Control::sbPM, Control::sbPM2}) {
        QObject::connect(Button(form, c), &QAbstractButton::clicked, edit, [&form, edit] {
            if (!form.commandRunning() && edit->isEnabled() && !edit->hasFocus()) {
                edit->setFocus(Qt::OtherFocusReason);
            }
        });
    }
}

}  // namespace narabio
