#pragma once

// Everything that talks to the operating system directly: system sounds, the
// memory figure, the text clipboard and the F1 key's latch.

#include <QString>
#include <cstdint>
#include <functional>

namespace narabio::platform {

// Lets the screen scale the window only in whole steps (1, 2, ...). The window
// lays itself out for the screen's pixels per inch; a fractional ratio on top
// would scale it a second time, blur its text and drop one-pixel frames between
// device pixels. Call before the application object is created.
void UseWholeDevicePixelRatios();

enum class Beep {
    Exclamation,  // warning sound
    Asterisk,     // information sound
};

// Plays the system sound of the given kind.
void PlayBeep(Beep kind);

// Bytes of memory the program may still take now; UINT64_MAX when unknown.
std::uint64_t AvailableMemory();

// Puts text on the clipboard, replacing what was there. True when the
// clipboard holds the text afterwards.
bool SetClipboardText(const QString& text);
// Whether the clipboard holds text (an empty text counts).
bool ClipboardHasText();
// The clipboard's text; empty when it holds none.
QString ClipboardText();
// Empties the clipboard. True when it holds no text afterwards.
bool ClearClipboard();

// Reads the F1 key's latch: true when F1 has gone down since the previous
// read, which clears it; no window message is handled. `windowLatch` is the
// window's own latch, set from its key events and cleared here. On Windows the
// system keeps a latch as well (the low bit of GetAsyncKeyState), which sees a
// press before its message arrives; both are read and cleared together, so a
// press counts once.
bool ReadF1Latch(bool& windowLatch);

// Test hooks. A beep hook replaces the sound; a simulated clipboard failure
// makes the writing calls fail as a clipboard held by another program would.
void SetBeepHookForTesting(std::function<void(Beep)> hook);
void SimulateClipboardFailureForTesting(bool fail);

}  // namespace narabio::platform
