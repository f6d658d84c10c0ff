// The platform calls of Windows: the system's sounds, its latch of the F1
// key, and other programs' texts read where the clipboard holds them.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "platform/System.h"

namespace narabio::platform::system {

namespace {

// Calls read(text, room) with another program's Unicode text where the system
// holds it, room being the code units its block has room for (the text ends
// with a NUL); nothing is copied. False when the clipboard holds no such text
// or cannot be opened.
template <typename Read>
bool ReadSystemText(Read&& read) {
    if (!OpenClipboard(nullptr)) return false;
    bool done = false;
    if (const HANDLE handle = GetClipboardData(CF_UNICODETEXT)) {
        const std::size_t room = GlobalSize(handle) / sizeof(wchar_t);
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(handle))) {
            read(text, room);
            GlobalUnlock(handle);
            done = true;
        }
    }
    CloseClipboard();
    return done;
}

// The text's length up to most: its code units before the NUL.
std::size_t LengthUpTo(const wchar_t* text, std::size_t room, std::size_t most) {
    const wchar_t* const end = text + std::min(room, most);
    return static_cast<std::size_t>(std::find(text, end, L'\0') - text);
}

}  // namespace

void SystemSound(Beep kind) {
    MessageBeep(kind == Beep::Exclamation ? MB_ICONWARNING : MB_ICONASTERISK);
}

std::optional<bool> ForeignTextLongerThan(qsizetype units) {
    const auto most = static_cast<std::size_t>(units) + 1;
    bool longer = false;
    ReadSystemText([&](const wchar_t* text, std::size_t room) {
        longer = LengthUpTo(text, room, most) == most;
    });
    return longer;
}

std::optional<QString> ForeignTextStart(qsizetype units, QClipboard::Mode mode) {
    // Windows has no selection.
    QString start;
    if (mode == QClipboard::Clipboard) {
        ReadSystemText([&](const wchar_t* text, std::size_t room) {
            start = QString::fromWCharArray(
                text,
                static_cast<qsizetype>(LengthUpTo(text, room, static_cast<std::size_t>(units))));
        });
    }
    return start;
}

// Drops of other programs are read through Qt, which reads their whole text.
void StartDropWatch() {}
std::optional<QString> DroppedTextStart(qsizetype) { return std::nullopt; }

// Qt serves every form of the clipboard's text from memory.
void StartClipboardRequestWatch() {}

// The low bit of GetAsyncKeyState: F1 went down since the previous call,
// seen before its window message arrives.
bool ReadF1Latch() { return (GetAsyncKeyState(VK_F1) & 1) != 0; }

}  // namespace narabio::platform::system

namespace narabio::platform {

// Input reaches the window through its event loop alone.
void YieldToSystem() {}

}  // namespace narabio::platform
