#pragma once

// Everything that talks to the operating system directly: system sounds, the
// memory figure, the text clipboard and the F1 key's latch.

#include <QByteArray>
#include <QClipboard>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>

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
// Bytes of that figure that each worker thread not yet running takes once it
// starts: its stack where an address-space limit counts it, and so on.
std::uint64_t WorkerThreadMemory();
// Whether bytes more can be taken now: the memory figure allows them and the
// address space has room for them in one block. Nothing is kept.
bool CanTakeNow(std::uint64_t bytes);

// Puts text on the clipboard, replacing what was there. True when the
// clipboard holds the text afterwards.
//
// Every form the clipboard serves is made here, before the clipboard is
// touched: the text itself (UTF-16, shared with the caller, not copied) and
// its UTF-8 form (Utf8Length(text) bytes), which other programs ask for. So
// serving a paste later, from the event loop, takes no large memory. Throws
// std::bad_alloc when the UTF-8 form cannot be made; the clipboard is then
// left as it was.
bool SetClipboardText(const QString& text);
// Bytes of the UTF-8 form of text: a surrogate pair becomes one four-byte
// character, a lone surrogate "?" (as Qt converts it).
qsizetype Utf8Length(QStringView text);
// The UTF-8 form, allocated at its exact length.
QByteArray ToUtf8(QStringView text);
// Whether the clipboard holds text (an empty text counts).
bool ClipboardHasText();
// Whether the clipboard holds a text longer than `units` UTF-16 code units.
// No more of the text is read than that: the program's own text is measured
// where it is held, another program's counted as it comes (X11) or measured
// where the system holds it (Windows). An owner that has not handed its text
// over within about two seconds counts as holding none.
bool ClipboardTextLongerThan(qsizetype units);
// The start of the clipboard's text (or of the selection's, where the system
// has one), `units` code units, all of it when shorter; empty when it holds
// none. Reads no more of it, with the same time limit.
QString ClipboardTextStart(qsizetype units, QClipboard::Mode mode = QClipboard::Clipboard);
// Empties the clipboard. True when it holds no text afterwards.
bool ClearClipboard();

// Starts, once, to follow the drags of other programs over the program's
// windows, so that DroppedTextStart can read what they drop.
void WatchForeignDrops();
// The start of the text another program drops now (call it while the drop is
// delivered), `units` code units, all of it when shorter, read as
// ClipboardTextStart reads the clipboard's, with the same time limit: a null
// text when the drop holds none or its owner has not handed it over in time.
// std::nullopt where the system's drops are read through Qt alone (Windows,
// Qt's offscreen platform), which reads the whole text.
std::optional<QString> DroppedTextStart(qsizetype units);

// Lets the system deliver input while a step runs, before the window's events
// are handled: in a browser the page's events reach the program only when it
// yields; nothing elsewhere.
void YieldToSystem();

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
// A simulated shortage makes SetClipboardText throw std::bad_alloc while it
// makes the forms of the text.
void SimulateClipboardShortageForTesting(bool shortage);

}  // namespace narabio::platform
