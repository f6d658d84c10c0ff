#include "ui/Platform.h"

#include "ui/MemoryLimits.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(Q_OS_MACOS)
#include <mach/mach.h>
#elif defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

#include "ui/ClipboardForms.h"
#include "ui/ForeignText.h"

namespace narabio::platform {

namespace {

// Returned by reference so that the setter assigns through it; an empty function means the real
// sound plays.
std::function<void(Beep)>& BeepHook() {
    static std::function<void(Beep)> hook;
    return hook;
}

bool& ClipboardFails() {
    static bool fails = false;
    return fails;
}

#if defined(Q_OS_LINUX)
// libcanberra, loaded when first needed; the program runs without it.
class Canberra {
  public:
    // Built on the first call, so the library is looked up once; a failed load is remembered and
    // not tried again.
    static Canberra& instance() {
        static Canberra c;
        return c;
    }
    // False when no sound could be started.
    bool play(const char* eventId) {
        if (!context_) return false;
        // The properties are name and value pairs ended by a null pointer, cast because a variadic
        // call does no conversion to the type the callee reads.
        return play_(context_, 0, "event.id", eventId, static_cast<const char*>(nullptr)) == 0;
    }

  private:
    using CreateFn = int (*)(void**);
    using PlayFn = int (*)(void*, std::uint32_t, ...);

    Canberra() {
        lib_ = dlopen("libcanberra.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!lib_) return;
        auto create = reinterpret_cast<CreateFn>(dlsym(lib_, "ca_context_create"));
        play_ = reinterpret_cast<PlayFn>(dlsym(lib_, "ca_context_play"));
        // create runs only when both symbols were found. Any failure leaves context_ null, the one
        // thing play checks.
        if (!create || !play_ || create(&context_) != 0) context_ = nullptr;
    }

    void* lib_ = nullptr;
    void* context_ = nullptr;
    PlayFn play_ = nullptr;
};
#endif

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
#if defined(Q_OS_WIN)
    MessageBeep(kind == Beep::Exclamation ? MB_ICONWARNING : MB_ICONASTERISK);
#else
#if defined(Q_OS_LINUX)
    // A missing library or a sound that fails to start falls through to the plain beep below.
    if (Canberra::instance().play(kind == Beep::Exclamation ? "dialog-warning"
                                                            : "dialog-information")) {
        return;
    }
#endif
    QApplication::beep();
#endif
}

std::uint64_t AvailableMemory() {
#if defined(Q_OS_MACOS)
    vm_statistics64_data_t stats{};
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    vm_size_t page = 0;
    if (host_page_size(mach_host_self(), &page) != KERN_SUCCESS ||
        host_statistics64(mach_host_self(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&stats),
                          &count) != KERN_SUCCESS) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    // Widened before the sum, so that neither it nor the product is held to 32 bits: 1000 free and
    // 500 inactive pages of 16384 bytes give 24576000.
    return (static_cast<std::uint64_t>(stats.free_count) + stats.inactive_count) * page;
#else
    // The system's free memory and every limit set on the process.
    return ProcessAvailableMemory();
#endif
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

#if defined(Q_OS_WIN)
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
#endif

}  // namespace

bool ClipboardTextLongerThan(qsizetype units) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || units < 0) return false;
    if (!OwnText(*clipboard, QClipboard::Clipboard)) {
#if defined(Q_OS_WIN)
        const auto most = static_cast<std::size_t>(units) + 1;
        bool longer = false;
        ReadSystemText([&](const wchar_t* text, std::size_t room) {
            longer = LengthUpTo(text, room, most) == most;
        });
        return longer;
#else
        if (const std::optional<ForeignText> read =
                ReadForeignText(QClipboard::Clipboard, units + 1, 0)) {
            return read->units > units;
        }
#endif
    }
    // The program's own text, or where the system's text is read through Qt
    // alone (Qt's clipboard in the process itself, macOS).
    return TextOf(*clipboard, QClipboard::Clipboard).size() > units;
}

QString ClipboardTextStart(qsizetype units, QClipboard::Mode mode) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || units <= 0) return {};
    if (!OwnText(*clipboard, mode)) {
#if defined(Q_OS_WIN)
        QString start;
        if (mode == QClipboard::Clipboard) {
            ReadSystemText([&](const wchar_t* text, std::size_t room) {
                start = QString::fromWCharArray(
                    text, static_cast<qsizetype>(
                              LengthUpTo(text, room, static_cast<std::size_t>(units))));
            });
        }
        return start;
#else
        if (std::optional<ForeignText> read = ReadForeignText(mode, units, units)) {
            return std::move(read->start);
        }
#endif
    }
    return TextOf(*clipboard, mode).left(units);
}

void WatchForeignDrops() { StartDropWatch(); }

std::optional<QString> DroppedTextStart(qsizetype units) {
    if (units <= 0) return QString();
    std::optional<ForeignText> read = ReadForeignDrop(units, units);
    if (!read) return std::nullopt;
    return read->units > 0 ? std::move(read->start) : QString();
}

bool ClearClipboard() {
    if (ClipboardFails()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    return !ClipboardHasText();
}

#if !defined(Q_OS_WASM)
void YieldToSystem() {}
#endif

bool ReadF1Latch(bool& windowLatch) {
    bool pressed = std::exchange(windowLatch, false);
#if defined(Q_OS_WIN)
    // Asked even when pressed is already true: the call also clears the system's latch, which
    // would otherwise report the same press at the next read.
    if (GetAsyncKeyState(VK_F1) & 1) pressed = true;
#endif
    return pressed;
}

void SetBeepHookForTesting(std::function<void(Beep)> hook) { BeepHook() = std::move(hook); }

void SimulateClipboardFailureForTesting(bool fail) { ClipboardFails() = fail; }

}  // namespace narabio::platform
