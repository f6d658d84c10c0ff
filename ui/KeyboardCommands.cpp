#include "ui/KeyboardCommands.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

#include "control/ControlWindow.h"
#include "ui/Accessibility.h"
#include "ui/KeyTable.h"
#include "ui/SourcePaste.h"
#include "ui/SpeedButton.h"
#include "ui/Unit1.h"

namespace narabio {

namespace {

SpeedButton* Button(TMform& form, Control c) {
    return form.findChild<SpeedButton*>(QString::fromLatin1(ControlName(c)));
}

// Presses the control when it is open; a closed one (or one inside the closed
// input area) ignores the key.
void PressIfOpen(QWidget* target) {
    if (auto* button = qobject_cast<SpeedButton*>(target)) {
        if (button->isEnabled()) button->requestClick();
    } else {
        SpeedButton::RequestClickOn(target);
    }
}

}  // namespace

void InstallKeyboardCommands(TMform& form) {
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    SpeedButton* generate = Button(form, Control::sbPM);
    if (!edit || !generate) return;

    InstallSourcePaste(edit);

    // Return and the keypad's Enter.
    QObject::connect(edit, &QLineEdit::returnPressed, generate,
                     [generate] { PressIfOpen(generate); });

    // The source edit keeps its own Ctrl+Z while it has the focus; it has it
    // only while the input area is open, when 戻る is closed anyway. No other
    // key of the table edits text.
    for (const KeyRow& row : kKeyTable) {
        auto* target = form.findChild<QWidget*>(QString::fromLatin1(row.object));
        if (!target) continue;
        const QKeySequence key = QKeySequence::fromString(
            QString::fromLatin1(row.key.data(), static_cast<qsizetype>(row.key.size())),
            QKeySequence::PortableText);
        auto* shortcut = new QShortcut(key, &form);
        shortcut->setObjectName(QString::fromLatin1(row.object) + QStringLiteral("Key"));
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, target,
                         [target] { PressIfOpen(target); });
        accessibility::SetKeyBinding(target, key);
    }

    for (const Control c : {Control::SBinit, Control::sbUndo, Control::sbPM, Control::sbPM2}) {
        QObject::connect(Button(form, c), &QAbstractButton::clicked, edit, [&form, edit] {
            if (!form.commandRunning() && edit->isEnabled() && !edit->hasFocus()) {
                edit->setFocus(Qt::OtherFocusReason);
            }
        });
    }
}

}  // namespace narabio
