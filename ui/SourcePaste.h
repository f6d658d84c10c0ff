#pragma once

// What reaches the source edit from the clipboard and from drops. A paste
// (Ctrl+V, Shift+Insert; Ctrl+Shift+Insert and the middle button paste the
// selection where the system has one), the edit's context menu and a text
// that another program drops on the edit take only the first code units of
// the text, as many as the source keeps: a long text of another program is
// neither read whole nor waited for longer than the platform file allows.
// The context menu has the items, texts and states of Qt's own menu for a
// line edit; only its look at the clipboard and its paste are bounded.

class QLineEdit;

namespace narabio {

void InstallSourcePaste(QLineEdit* edit);

}  // namespace narabio
