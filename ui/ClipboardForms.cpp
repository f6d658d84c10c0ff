#include "ui/ClipboardForms.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(NARABIO_WITH_XCB)
#include <xcb/xcb.h>

#include "ui/XcbAtoms.h"
#endif

#include "ui/Platform.h"

namespace narabio::platform {

namespace {

bool& ClipboardShortage() {
    static bool shortage = false;
    return shortage;
}

const QString kTextPlain = QStringLiteral("text/plain");
const QString kTextPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

// A text on the clipboard in every form it is served in (see MakeClipboardForms).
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
// the platform needs it.
void StartWatch() {
#if defined(NARABIO_WITH_XCB)
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    // Lives as long as the program.
    qGuiApp->installNativeEventFilter(new LegacyTextRequests(x11->connection()));
#endif
}

}  // namespace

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

std::unique_ptr<QMimeData> MakeClipboardForms(const QString& text) {
    if (ClipboardShortage()) throw std::bad_alloc();
    return std::make_unique<ClipboardForms>(text, ToUtf8(text));
}

void WatchClipboardRequests(QMimeData* forms) {
    static bool started = false;
    if (!started) {
        started = true;
        StartWatch();
    }
    HeldForms() = dynamic_cast<ClipboardForms*>(forms);
}

void SimulateClipboardShortageForTesting(bool shortage) { ClipboardShortage() = shortage; }

}  // namespace narabio::platform
