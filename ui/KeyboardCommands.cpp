#include "ui/KeyboardCommands.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

#include "control/ControlWindow.h"
#include "ui/SourcePaste.h"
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

}  // namespace

void InstallKeyboardCommands(TMform& form) {
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    SpeedButton* generate = Button(form, Control::sbPM);
    SpeedButton* undo = Button(form, Control::sbUndo);
    if (!edit || !generate || !undo) return;

    InstallSourcePaste(edit);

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
