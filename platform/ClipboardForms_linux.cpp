// The clipboard's own handling of other X programs' requests.

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <cstdint>
#include <cstring>

#include "platform/ClipboardForms.h"
#include "platform/Platform.h"
#include "platform/System.h"
#if defined(NARABIO_WITH_XCB)
#include <xcb/xcb.h>

#include "platform/XcbAtoms.h"
#endif

namespace narabio::platform::system {

namespace {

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
        const qsizetype utf8Size = HeldUtf8Size();
        if (utf8Size < 0 || CanTakeNow(3 * static_cast<std::uint64_t>(utf8Size))) return false;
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

}  // namespace

void StartClipboardRequestWatch() {
#if defined(NARABIO_WITH_XCB)
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    // Lives as long as the program.
    qGuiApp->installNativeEventFilter(new LegacyTextRequests(x11->connection()));
#endif
}

}  // namespace narabio::platform::system
