// The calls of the platform library that differ in a browser: a page reads
// no other program's clipboard or drop unasked, keeps no latch of F1, and
// hears its input only when the step that runs yields.

#include <emscripten.h>

#include <QApplication>

#include "platform/System.h"

namespace narabio::platform {

void YieldToSystem() {
    // Under asyncify the page's event handlers run meanwhile and hand their
    // input to Qt, which delivers it from its event loop.
    emscripten_sleep(0);
}

namespace system {

void SystemSound(Beep) { QApplication::beep(); }

std::optional<bool> ForeignTextLongerThan(qsizetype) { return std::nullopt; }
std::optional<QString> ForeignTextStart(qsizetype, QClipboard::Mode) { return std::nullopt; }

void StartDropWatch() {}
std::optional<QString> DroppedTextStart(qsizetype) { return std::nullopt; }

void StartClipboardRequestWatch() {}

bool ReadF1Latch() { return false; }

}  // namespace system
}  // namespace narabio::platform
