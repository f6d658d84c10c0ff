#pragma once

// What each system does its own way, behind the platform library's calls:
// one file per system holds these (Platform_linux.cpp, Platform_win.cpp), and
// the platform library's common files call them.

#include <QClipboard>
#include <QString>
#include <optional>

#include "platform/Platform.h"

namespace narabio::platform::system {

// Plays the system sound of the given kind.
void SystemSound(Beep kind);

// Whether another program's text on the clipboard is longer than `units`
// code units, reading no more of it; std::nullopt where the system's text is
// read through Qt alone.
std::optional<bool> ForeignTextLongerThan(qsizetype units);
// The start of another program's text on the clipboard or the selection,
// `units` code units; std::nullopt where it is read through Qt alone.
std::optional<QString> ForeignTextStart(qsizetype units, QClipboard::Mode mode);

// Starts, once, to follow other programs' drags (see WatchForeignDrops).
void StartDropWatch();
// See DroppedTextStart.
std::optional<QString> DroppedTextStart(qsizetype units);

// Starts, once, to watch the requests of other programs for what the
// clipboard holds, where the system needs that.
void StartClipboardRequestWatch();

// Reads and clears the system's own latch of the F1 key: false where the
// system keeps none.
bool ReadF1Latch();

}  // namespace narabio::platform::system
