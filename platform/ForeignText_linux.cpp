#include "platform/ForeignText.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#if defined(NARABIO_WITH_XCB)
#include <poll.h>
#include <xcb/xcb.h>

#include "platform/XcbAtoms.h"
#endif

namespace narabio::platform {

namespace {

#if defined(NARABIO_WITH_XCB)
// What the last drag of another program over the program's windows offers, as
// its XdndEnter and XdndDrop messages tell.
struct ForeignDrag {
    xcb_window_t source = XCB_NONE;
    // More than three types: the source's XdndTypeList lists them all.
    bool typeList = false;
    xcb_atom_t types[3] = {XCB_NONE, XCB_NONE, XCB_NONE};
    bool dropped = false;
    // The server time of the drop, at which the source's selection is asked for.
    xcb_timestamp_t dropTime = XCB_CURRENT_TIME;
};

ForeignDrag& LastDrag() {
    static ForeignDrag drag;
    return drag;
}

// Follows the XDND messages that reach the program's windows; Qt handles them
// as ever. A drop's QDropEvent is delivered while its XdndDrop is handled.
class DragWatch final : public QAbstractNativeEventFilter {
  public:
    explicit DragWatch(xcb_connection_t* connection)
        : enter_(Intern(connection, "XdndEnter")), drop_(Intern(connection, "XdndDrop")) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32 || client->type == XCB_NONE) return false;
        const std::uint32_t* data = client->data.data32;
        ForeignDrag& drag = LastDrag();
        if (client->type == enter_) {
            drag = ForeignDrag{};
            drag.source = data[0];
            drag.typeList = (data[1] & 1) != 0;
            std::copy(data + 2, data + 5, drag.types);
        } else if (client->type == drop_ && data[0] == drag.source) {
            drag.dropped = true;
            drag.dropTime = data[2];
        }
        return false;
    }

  private:
    const xcb_atom_t enter_;
    const xcb_atom_t drop_;
};

// How long another program may take to hand its text over, in all.
constexpr std::chrono::milliseconds kForeignTextTime{2000};
// The most 32-bit words one read of a property takes (64 KB).
constexpr std::uint32_t kSliceWords = 16384;
// The most targets looked at in the owner's list of them.
constexpr std::uint32_t kMostTargets = 1024;

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Counts a text's UTF-16 code units as its bytes come, and keeps the bytes of
// its first code units.
class UnitCounter {
  public:
    UnitCounter(qsizetype enough, qsizetype keep) : enough_(enough), keep_(keep) {}

    // Takes the next bytes of the text, in UTF-8 or in Latin-1 (one code unit
    // a byte); stops early when finished.
    void Take(const unsigned char* bytes, std::size_t n, bool utf8) {
        for (std::size_t i = 0; i < n && !finished(); ++i) {
            const unsigned char b = bytes[i];
            if (utf8 && pending_ > 0 && (b & 0xC0) == 0x80) {
                // A continuation byte: its character is counted already.
                --pending_;
            } else {
                if (units_ >= enough_) {
                    done_ = true;
                    break;
                }
                keeping_ = units_ < keep_;
                // A four-byte character lies beyond U+FFFF: a surrogate pair.
                // A byte that begins no character counts as one (U+FFFD).
                pending_ = !utf8                    ? 0
                           : b >= 0xF0 && b <= 0xF4 ? 3
                           : b >= 0xE0 && b <= 0xEF ? 2
                           : b >= 0xC2 && b <= 0xDF ? 1
                                                    : 0;
                units_ += pending_ == 3 ? 2 : 1;
            }
            if (keeping_) kept_.append(static_cast<char>(b));
        }
    }
    // Enough code units are counted, and the last character is whole.
    bool finished() const { return done_ || (units_ >= enough_ && pending_ == 0); }
    qsizetype units() const { return units_; }
    QString start(bool utf8) const {
        return utf8 ? QString::fromUtf8(kept_) : QString::fromLatin1(kept_);
    }

  private:
    const qsizetype enough_;
    const qsizetype keep_;
    qsizetype units_ = 0;
    int pending_ = 0;
    bool keeping_ = false;
    bool done_ = false;
    QByteArray kept_;
};

// Reads a selection's text as another program holds it, on a connection and
// an unmapped window of its own: the owner's replies never meet Qt's
// connection, whose events Qt's own thread reads and dispatches. Every wait
// ends at one deadline.
class SelectionReader {
  public:
    explicit SelectionReader(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {
        // The program runs on the display that DISPLAY names: it takes no
        // command line of its own.
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem == 0) return;

        const char* const names[] = {
            "CLIPBOARD",    "TARGETS",          "UTF8_STRING", "text/plain;charset=utf-8",
            "TEXT",         "text/plain",       "INCR",        "XdndSelection",
            "XdndTypeList", "NARABIO_SELECTION"};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i) {
            cookies[i] = xcb_intern_atom(
                connection_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        }
        xcb_atom_t* const atoms[] = {&clipboard_,    &targets_,   &utf8String_, &textPlainUtf8_,
                                     &text_,         &textPlain_, &incr_,       &xdndSelection_,
                                     &xdndTypeList_, &property_};
        static_assert(std::size(atoms) == std::size(names));
        bool interned = true;
        for (std::size_t i = 0; i < std::size(names); ++i) {
            Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            if (reply) *atoms[i] = reply->atom;
            interned = interned && reply;
        }
        if (!interned) return;

        // The owner writes the increments of a large text to this window's
        // property; every change of it is seen.
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, 0, window_, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
    }

    ~SelectionReader() {
        // The window goes, and with it the property: an owner still sending
        // increments sees the transfer end.
        if (window_ != XCB_NONE) {
            xcb_destroy_window(connection_, window_);
            xcb_flush(connection_);
        }
        xcb_disconnect(connection_);
    }

    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // Reads the text of the clipboard or the selection into counter, in the
    // best text form its owner offers. False when the owner offers no text or
    // has not handed it over in time.
    bool Read(QClipboard::Mode mode, UnitCounter& counter, bool& utf8) {
        if (window_ == XCB_NONE) return false;
        const xcb_atom_t selection =
            mode == QClipboard::Selection ? xcb_atom_t{XCB_ATOM_PRIMARY} : clipboard_;
        if (!Owned(selection)) return false;
        const xcb_atom_t target = TextTarget(selection);
        if (target == XCB_NONE || !Convert(selection, target, XCB_CURRENT_TIME)) return false;
        return Transfer(counter, utf8);
    }

    // Reads the text that a drag's source drops (XdndSelection, at the time of
    // the drop) into counter, in the best text form among the types the drag
    // offers; as Read otherwise.
    bool ReadDrop(const ForeignDrag& drag, UnitCounter& counter, bool& utf8) {
        if (window_ == XCB_NONE || !Owned(xdndSelection_)) return false;
        xcb_atom_t target = XCB_NONE;
        if (drag.typeList) {
            Reply<xcb_get_property_reply_t> list(
                xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 0, drag.source, xdndTypeList_,
                                                        XCB_ATOM_ATOM, 0, kMostTargets),
                                       nullptr));
            if (list && list->format == 32) {
                const auto* types =
                    static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
                target = BestText(types, types + xcb_get_property_value_length(list.get()) / 4);
            }
        } else {
            target = BestText(std::begin(drag.types), std::end(drag.types));
        }
        if (target == XCB_NONE || !Convert(xdndSelection_, target, drag.dropTime)) return false;
        return Transfer(counter, utf8);
    }

  private:
    bool Owned(xcb_atom_t selection) {
        Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, selection), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    // The first of UTF8_STRING, text/plain;charset=utf-8, STRING, TEXT and
    // text/plain (UTF-8, as Qt reads it) among the forms offered; XCB_NONE
    // when there is none of them.
    xcb_atom_t BestText(const xcb_atom_t* offered, const xcb_atom_t* end) const {
        for (const xcb_atom_t wanted :
             {utf8String_, textPlainUtf8_, xcb_atom_t{XCB_ATOM_STRING}, text_, textPlain_}) {
            if (std::find(offered, end, wanted) != end) return wanted;
        }
        return XCB_NONE;
    }

    // The best text form the owner lists among its targets.
    xcb_atom_t TextTarget(xcb_atom_t selection) {
        if (!Convert(selection, targets_, XCB_CURRENT_TIME)) return XCB_NONE;
        Reply<xcb_get_property_reply_t> list(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 1, window_, property_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, kMostTargets),
                                   nullptr));
        if (!list || list->format != 32) return XCB_NONE;
        const auto* offered = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
        return BestText(offered, offered + xcb_get_property_value_length(list.get()) / 4);
    }

    // Asks the owner to put the selection in the form target on the window's
    // property, as of time; true once it has.
    bool Convert(xcb_atom_t selection, xcb_atom_t target, xcb_timestamp_t time) {
        xcb_convert_selection(connection_, window_, selection, target, property_, time);
        while (const Reply<xcb_generic_event_t> event = NextEvent()) {
            if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->requestor != window_ || notify->selection != selection ||
                notify->target != target) {
                continue;
            }
            return notify->property != XCB_NONE;
        }
        return false;
    }

    // Takes the text from the property: whole, or in the owner's increments
    // (INCR), where deleting the property asks for the next one and an empty
    // one ends the text.
    bool Transfer(UnitCounter& counter, bool& utf8) {
        Reply<xcb_get_property_reply_t> first = Slice(0);
        if (!first) return false;
        if (first->type != incr_) return Take(std::move(first), counter, utf8);
        first.reset();
        xcb_delete_property(connection_, window_, property_);
        for (;;) {
            if (!WaitForNewValue()) return false;
            Reply<xcb_get_property_reply_t> increment = Slice(0);
            if (!increment) return false;
            if (xcb_get_property_value_length(increment.get()) == 0) break;
            if (!Take(std::move(increment), counter, utf8)) return false;
            if (counter.finished()) return true;
            xcb_delete_property(connection_, window_, property_);
        }
        xcb_delete_property(connection_, window_, property_);
        return true;
    }

    // Counts the property's value, of which slice is the first read, one slice
    // after the other until the counter is finished or the value ends.
    bool Take(Reply<xcb_get_property_reply_t> slice, UnitCounter& counter, bool& utf8) {
        utf8 = slice->type == utf8String_ || slice->type == textPlainUtf8_ ||
               slice->type == textPlain_;
        std::uint32_t offset = 0;
        for (;;) {
            const int length = xcb_get_property_value_length(slice.get());
            counter.Take(static_cast<const unsigned char*>(xcb_get_property_value(slice.get())),
                         static_cast<std::size_t>(length), utf8);
            if (counter.finished() || slice->bytes_after == 0 || length == 0) return true;
            offset += static_cast<std::uint32_t>(length) / 4;
            slice = Slice(offset);
            if (!slice) return false;
        }
    }

    // Reads at most kSliceWords words of the property, from offset words on.
    Reply<xcb_get_property_reply_t> Slice(std::uint32_t offset) {
        return Reply<xcb_get_property_reply_t>(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window_, property_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, offset, kSliceWords),
                                   nullptr));
    }

    bool WaitForNewValue() {
        while (const Reply<xcb_generic_event_t> event = NextEvent()) {
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window == window_ && notify->atom == property_ &&
                notify->state == XCB_PROPERTY_NEW_VALUE) {
                return true;
            }
        }
        return false;
    }

    // The next event of the connection; none once the deadline has passed.
    Reply<xcb_generic_event_t> NextEvent() {
        for (;;) {
            xcb_flush(connection_);
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                return Reply<xcb_generic_event_t>(event);
            }
            if (xcb_connection_has_error(connection_)) return nullptr;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) return nullptr;
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&socket, 1, static_cast<int>(left.count()));
        }
    }

    const std::chrono::steady_clock::time_point deadline_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t utf8String_ = XCB_NONE;
    xcb_atom_t textPlainUtf8_ = XCB_NONE;
    xcb_atom_t text_ = XCB_NONE;
    xcb_atom_t textPlain_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t xdndSelection_ = XCB_NONE;
    xcb_atom_t xdndTypeList_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
};

// One read of another program's text by `read`, within the time a read may
// take: what it counted, or no text when it failed or ran out of time.
template <typename Read>
ForeignText ReadWithin(qsizetype enough, qsizetype keep, Read read) {
    UnitCounter counter(enough, keep);
    bool utf8 = true;
    SelectionReader reader(std::chrono::steady_clock::now() + kForeignTextTime);
    if (!read(reader, counter, utf8)) return ForeignText{};
    return ForeignText{counter.units(), counter.start(utf8)};
}

#endif

}  // namespace

std::optional<ForeignText> ReadForeignText(QClipboard::Mode mode, qsizetype enough,
                                           qsizetype keep) {
#if defined(NARABIO_WITH_XCB)
    // Qt's offscreen platform may speak X11 as well, but keeps its clipboard
    // in the process.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    return ReadWithin(enough, keep, [&](SelectionReader& reader, UnitCounter& counter, bool& utf8) {
        return reader.Read(mode, counter, utf8);
    });
#else
    Q_UNUSED(mode);
    Q_UNUSED(enough);
    Q_UNUSED(keep);
    return std::nullopt;
#endif
}

void StartDropWatch() {
#if defined(NARABIO_WITH_XCB)
    static bool started = false;
    if (started) return;
    started = true;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    // Lives as long as the program.
    qGuiApp->installNativeEventFilter(new DragWatch(x11->connection()));
#endif
}

std::optional<ForeignText> ReadForeignDrop(qsizetype enough, qsizetype keep) {
#if defined(NARABIO_WITH_XCB)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    ForeignDrag& drag = LastDrag();
    if (!drag.dropped) return std::nullopt;
    drag.dropped = false;
    return ReadWithin(enough, keep, [&](SelectionReader& reader, UnitCounter& counter, bool& utf8) {
        return reader.ReadDrop(drag, counter, utf8);
    });
#else
    Q_UNUSED(enough);
    Q_UNUSED(keep);
    return std::nullopt;
#endif
}

}  // namespace narabio::platform
