#include "platform/Platform.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/ClipboardForms.h"
#include "platform/MemoryLimits.h"
#include "platform/System.h"

namespace narabio::platform {

namespace {

std::function<void(Beep)>& BeepHook() {
    static std::function<void(Beep)> hook;
    return hook;
}

bool& ClipboardFails() {
    static bool fails = false;
    return fails;
}

}  // namespace

void UseWholeDevicePixelRatios() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);
}

void PlayBeep(Beep kind) {
    if (BeepHook()) {
        BeepHook()(kind);
        return;
    }
    system::SystemSound(kind);
}

std::uint64_t AvailableMemory() {
    // The system's free memory and every limit set on the process.
    return ProcessAvailableMemory();
}

std::uint64_t WorkerThreadMemory() { return WorkerThreadBytes(); }

bool CanTakeNow(std::uint64_t bytes) {
    if (bytes > AvailableMemory()) return false;
    if (bytes > std::numeric_limits<std::size_t>::max()) return false;
    void* volatile block = std::malloc(static_cast<std::size_t>(bytes));
    const bool taken = block != nullptr;
    std::free(block);
    return taken;
}

bool SetClipboardText(const QString& text) {
    if (ClipboardFails()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
        // Everything that can run out of memory happens before the clipboard changes.
#if defined(Q_OS_WASM)
    // The browser takes plain text alone, which Qt hands on to it.
    auto forms = std::make_unique<QMimeData>();
    forms->setText(text);
#else
    std::unique_ptr<QMimeData> forms = MakeClipboardForms(text);
    WatchClipboardRequests(forms.get());
#endif
    clipboard->setMimeData(forms.release());
    // The system may refuse the text without telling (another program holds
    // the clipboard): read it back. While this program owns the clipboard the
    // read-back is served from memory.
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText()) return false;
    const QString back = data->text();
    if (back.size() != text.size()) return false;
    if (text.size() <= 65536) return back == text;
    return back.isEmpty() || (back.front() == text.front() && back.back() == text.back());
}

bool ClipboardHasText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasText();
}

namespace {

// Whether the text of the clipboard or the selection is the program's own:
// Qt then hands it out from memory, without a copy and without asking the
// system.
bool OwnText(const QClipboard& clipboard, QClipboard::Mode mode) {
    return mode == QClipboard::Selection ? clipboard.ownsSelection() : clipboard.ownsClipboard();
}

QString TextOf(const QClipboard& clipboard, QClipboard::Mode mode) {
    const QMimeData* data = clipboard.mimeData(mode);
    return data && data->hasText() ? data->text() : QString();
}

}  // namespace

bool ClipboardTextLongerThan(qsizetype units) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || units < 0) return false;
    if (!OwnText(*clipboard, QClipboard::Clipboard)) {
        if (const std::optional<bool> longer = system::ForeignTextLongerThan(units)) {
            return *longer;
        }
    }
    // The program's own text, or where the system's text is read through Qt
    // alone (Qt's clipboard in the process itself, macOS).
    return TextOf(*clipboard, QClipboard::Clipboard).size() > units;
}

QString ClipboardTextStart(qsizetype units, QClipboard::Mode mode) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || units <= 0) return {};
    if (!OwnText(*clipboard, mode)) {
        if (std::optional<QString> start = system::ForeignTextStart(units, mode)) {
            return std::move(*start);
        }
    }
    return TextOf(*clipboard, mode).left(units);
}

void WatchForeignDrops() { system::StartDropWatch(); }

std::optional<QString> DroppedTextStart(qsizetype units) {
    if (units <= 0) return QString();
    return system::DroppedTextStart(units);
}

bool ClearClipboard() {
    if (ClipboardFails()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    return !ClipboardHasText();
}

bool ReadF1Latch(bool& windowLatch) {
    bool pressed = std::exchange(windowLatch, false);
    // Both latches are read and cleared together, so a press counts once.
    if (system::ReadF1Latch()) pressed = true;
    return pressed;
}

void SetBeepHookForTesting(std::function<void(Beep)> hook) { BeepHook() = std::move(hook); }

void SimulateClipboardFailureForTesting(bool fail) { ClipboardFails() = fail; }

}  // namespace narabio::platform
