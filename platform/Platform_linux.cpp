// The platform calls of Linux and the other X11 systems: sounds through
// libcanberra, and other programs' texts read from the X server itself.

#include <QApplication>
#include <cstdint>
#include <utility>

#include "platform/ForeignText.h"
#include "platform/System.h"
#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

namespace narabio::platform::system {

namespace {

#if defined(Q_OS_LINUX)
// libcanberra, loaded when first needed; the program runs without it.
class Canberra {
  public:
    static Canberra& instance() {
        static Canberra c;
        return c;
    }
    // False when no sound could be started.
    bool play(const char* eventId) {
        if (!context_) return false;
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
        if (!create || !play_ || create(&context_) != 0) context_ = nullptr;
    }

    void* lib_ = nullptr;
    void* context_ = nullptr;
    PlayFn play_ = nullptr;
};
#endif

}  // namespace

void SystemSound(Beep kind) {
#if defined(Q_OS_LINUX)
    if (Canberra::instance().play(kind == Beep::Exclamation ? "dialog-warning"
                                                            : "dialog-information")) {
        return;
    }
#else
    Q_UNUSED(kind);
#endif
    QApplication::beep();
}

std::optional<bool> ForeignTextLongerThan(qsizetype units) {
    if (const std::optional<ForeignText> read =
            ReadForeignText(QClipboard::Clipboard, units + 1, 0)) {
        return read->units > units;
    }
    return std::nullopt;
}

std::optional<QString> ForeignTextStart(qsizetype units, QClipboard::Mode mode) {
    if (std::optional<ForeignText> read = ReadForeignText(mode, units, units)) {
        return std::move(read->start);
    }
    return std::nullopt;
}

void StartDropWatch() { platform::StartDropWatch(); }

std::optional<QString> DroppedTextStart(qsizetype units) {
    std::optional<ForeignText> read = ReadForeignDrop(units, units);
    if (!read) return std::nullopt;
    return read->units > 0 ? std::move(read->start) : QString();
}

// X11 keeps no latch of its own: the window's key events set the window's.
bool ReadF1Latch() { return false; }

}  // namespace narabio::platform::system

namespace narabio::platform {

// Input reaches the window through its event loop alone.
void YieldToSystem() {}

}  // namespace narabio::platform
