#pragma once

// The window's keys besides typing in the source edit and Tab, which reaches
// the source edit alone: the keys of KeyTable.h, one for every command button,
// every count button and the logo, and Return in the source edit, which
// presses 順　　列 too. A key presses its control as a pointer click does
// (SpeedButton::requestClick), so a closed control ignores its key and keys
// that arrive while a command runs are dropped with every other input. Each
// key is its control's accessible key binding. After a command that leaves
// the input area open (初期化, undo of the generation, a generation that was
// interrupted or refused) the source edit takes the focus again. Pastes into
// the source edit (Ctrl+V, Shift+Insert and the like) are SourcePaste's.

namespace narabio {

class TMform;

// Call once the window's own handlers are bound: the focus is given back
// after the handler of the button has run.
void InstallKeyboardCommands(TMform& form);

}  // namespace narabio
