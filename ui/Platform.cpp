#include "ui/Platform.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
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
#if defined(NARABIO_WITH_XCB)
#include <xcb/xcb.h>
#endif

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

bool& ClipboardShortage() {
    static bool shortage = false;
    return shortage;
}

const QString kTextPlain = QStringLiteral("text/plain");
const QString kTextPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

// A text on the clipboard, in every form it is served in, all made before it
// went there. Qt's own readers get the UTF-16 text; other programs get the
// UTF-8 bytes, whether they ask for UTF8_STRING (text/plain) or for
// text/plain;charset=utf-8. Both are shared, never converted when asked for.
class ClipboardForms final : public QMimeData {
  public:
    ClipboardForms(QString text, QByteArray utf8)
        : text_(std::move(text)), utf8_(std::move(utf8)) {}

    qsizetype utf8Size() const { return utf8_.size(); }

    QStringList formats() const override { return {kTextPlain, kTextPlainUtf8}; }
    bool hasFormat(const QString& mimeType) const override {
        return mimeType == kTextPlain || mimeType == kTextPlainUtf8;
    }

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (!hasFormat(mimeType)) return {};
        if (type.id() == QMetaType::QString) return text_;
        return utf8_;
    }

  private:
    const QString text_;
    const QByteArray utf8_;
};

// The forms this program last put on the clipboard, while Qt still holds them
// (Qt deletes them when the clipboard changes).
QPointer<ClipboardForms>& HeldForms() {
    static QPointer<ClipboardForms> held;
    return held;
}

#if defined(NARABIO_WITH_XCB)
// Whether bytes more can be taken now: the memory figure allows it and the
// address space has room for them in one block.
bool CanTakeNow(std::uint64_t bytes) {
    if (bytes > AvailableMemory()) return false;
    if (bytes > std::numeric_limits<std::size_t>::max()) return false;
    void* volatile block = std::malloc(static_cast<std::size_t>(bytes));
    const bool taken = block != nullptr;
    std::free(block);
    return taken;
}

// Other X programs may ask for the clipboard text in the old 8-bit forms
// STRING and TEXT. Qt makes those when asked, from the UTF-8 form through a
// UTF-16 copy to Latin-1: three bytes for every byte of the UTF-8 form, taken
// in the event loop, where running out of memory cannot be caught. When that
// memory cannot be had then, the request is declined, as for a form that is
// not offered, and the program goes on; UTF8_STRING, which is served without
// any copy, still works.
class LegacyTextRequests final : public QAbstractNativeEventFilter {
  public:
    explicit LegacyTextRequests(xcb_connection_t* connection)
        : connection_(connection),
          clipboard_(Intern(connection, "CLIPBOARD")),
          text_(Intern(connection, "TEXT")) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST) return false;
        const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
        if (request->selection != clipboard_) return false;
        if (request->target != XCB_ATOM_STRING && request->target != text_) return false;
        const ClipboardForms* held = HeldForms();
        if (!held || CanTakeNow(3 * static_cast<std::uint64_t>(held->utf8Size()))) return false;
        Decline(*request);
        return true;
    }

  private:
    static xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // Tells the requestor that the text cannot be had in that form.
    void Decline(const xcb_selection_request_event_t& request) const {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = xcb_atom_t{XCB_ATOM_NONE};
        // Events travel as 32 bytes.
        char bytes[32] = {};
        static_assert(sizeof notify <= sizeof bytes);
        std::memcpy(bytes, &notify, sizeof notify);
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, bytes);
        xcb_flush(connection_);
    }

    xcb_connection_t* const connection_;
    const xcb_atom_t clipboard_;
    const xcb_atom_t text_;
};
#endif

// Watches the requests of other programs for what the clipboard holds, where
// the platform needs it; once, when the first text goes there.
void WatchClipboardRequests() {
#if defined(NARABIO_WITH_XCB)
    static bool installed = false;
    if (installed) return;
    installed = true;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    // Lives as long as the program.
    qGuiApp->installNativeEventFilter(new LegacyTextRequests(x11->connection()));
#endif
}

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
    if (Canberra::instance().play(kind == Beep::Exclamation ? "dialog-warning"
                                                            : "dialog-information")) {
        return;
    }
#endif
    QApplication::beep();
#endif
}

std::uint64_t AvailableMemory() {
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return std::numeric_limits<std::uint64_t>::max();
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
#elif defined(Q_OS_MACOS)
    vm_statistics64_data_t stats{};
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    vm_size_t page = 0;
    if (host_page_size(mach_host_self(), &page) != KERN_SUCCESS ||
        host_statistics64(mach_host_self(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&stats),
                          &count) != KERN_SUCCESS) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return (static_cast<std::uint64_t>(stats.free_count) + stats.inactive_count) * page;
#elif defined(Q_OS_LINUX)
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.startsWith("MemAvailable:")) continue;
        bool ok = false;
        const qulonglong kib = line.mid(13).trimmed().split(' ').value(0).toULongLong(&ok);
        if (ok) return static_cast<std::uint64_t>(kib) * 1024u;
    }
    return std::numeric_limits<std::uint64_t>::max();
#else
    return std::numeric_limits<std::uint64_t>::max();
#endif
}

qsizetype Utf8Length(QStringView text) {
    qsizetype bytes = 0;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (!QChar::isSurrogate(u)) {
            bytes += 3;
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            ++p;
            bytes += 4;
        } else {
            bytes += 1;  // "?"
        }
    }
    return bytes;
}

QByteArray ToUtf8(QStringView text) {
    QByteArray out(Utf8Length(text), Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            *o++ = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *o++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            *o++ = '?';
        }
    }
    return out;
}

bool SetClipboardText(const QString& text) {
    if (ClipboardFails()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    if (ClipboardShortage()) throw std::bad_alloc();
    // Everything that can run out of memory happens before the clipboard changes.
    auto forms = std::make_unique<ClipboardForms>(text, ToUtf8(text));
    WatchClipboardRequests();
    HeldForms() = forms.get();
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

QString ClipboardText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return {};
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

bool ClearClipboard() {
    if (ClipboardFails()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    return !ClipboardHasText();
}

void SetBeepHookForTesting(std::function<void(Beep)> hook) { BeepHook() = std::move(hook); }

void SimulateClipboardFailureForTesting(bool fail) { ClipboardFails() = fail; }

void SimulateClipboardShortageForTesting(bool shortage) { ClipboardShortage() = shortage; }

}  // namespace narabio::platform
