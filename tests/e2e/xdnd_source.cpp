// Drags a text from another X client onto a window and drops it there, as a
// program would that speaks XDND (version 5):
//
//   xdnd_source WINDOW X Y text TEXT    drops TEXT (UTF-8)
//   xdnd_source WINDOW X Y big MIB      drops MIB MiB of "A", handed over in
//                                       increments (INCR) of 256 KiB
//   xdnd_source WINDOW X Y silent       drops, and never answers a request
//                                       for the text
//
// WINDOW is the target's top-level window, X Y the drop point in root
// coordinates. Prints "status accepted" or "status refused" once the target
// has answered the drag's position (and ends at a refusal), then, after the
// drop, "sent N bytes" for what it handed over and "finished accepted" or
// "finished refused" as the target ends the drop; "no answer" when the
// target has not answered within 60 seconds, "target gone" when its window
// goes first.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kVersion = 5;
constexpr std::size_t kIncrement = 256 * 1024;

Display* display = nullptr;
Window source = None;

Atom Intern(const char* name) { return XInternAtom(display, name, False); }

// A requestor may go away in the middle of a transfer.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

void Send(Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The next event, or false once the deadline has passed.
bool Next(XEvent& event, std::chrono::steady_clock::time_point deadline) {
    while (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        timeval wait{static_cast<time_t>(left.count() / 1000000),
                     static_cast<suseconds_t>(left.count() % 1000000)};
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
    }
    XNextEvent(display, &event);
    return true;
}

void Reply(const XSelectionRequestEvent& request, Atom property) {
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = property;
    notify.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &notify);
    XFlush(display);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: xdnd_source WINDOW X Y text TEXT|big MIB|silent\n");
        return 2;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const long x = std::strtol(argv[2], nullptr, 10);
    const long y = std::strtol(argv[3], nullptr, 10);
    const std::string mode = argv[4];
    std::string text;
    unsigned long long size = 0;
    if (mode == "text" && argc > 5) {
        text = argv[5];
        size = text.size();
    } else if (mode == "big" && argc > 5) {
        size = std::strtoull(argv[5], nullptr, 10) << 20;
    } else if (mode != "silent") {
        std::fprintf(stderr, "xdnd_source: unknown mode %s\n", mode.c_str());
        return 2;
    }

    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xdnd_source: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = Intern("XdndSelection");
    const Atom enter = Intern("XdndEnter");
    const Atom position = Intern("XdndPosition");
    const Atom status = Intern("XdndStatus");
    const Atom drop = Intern("XdndDrop");
    const Atom finished = Intern("XdndFinished");
    const Atom copy = Intern("XdndActionCopy");
    const Atom targets = Intern("TARGETS");
    const Atom utf8 = Intern("UTF8_STRING");
    const Atom plainUtf8 = Intern("text/plain;charset=utf-8");
    const Atom incr = Intern("INCR");

    // A timestamp: the server's time of a change to the window.
    XSelectInput(display, source, PropertyChangeMask);
    const Atom stamp = Intern("XDND_SOURCE_STAMP");
    XChangeProperty(display, source, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event{};
    do {
        XNextEvent(display, &event);
    } while (event.type != PropertyNotify);
    const Time time = event.xproperty.time;
    XSetSelectionOwner(display, selection, source, time);

    XSelectInput(display, target, StructureNotifyMask);
    const auto gone = [target](const XEvent& e) {
        if (e.type != DestroyNotify || e.xdestroywindow.window != target) return false;
        std::printf("target gone\n");
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Send(target, enter, kVersion << 24, static_cast<long>(utf8), static_cast<long>(plainUtf8),
         static_cast<long>(XA_STRING));
    Send(target, position, 0, (x << 16) | y, static_cast<long>(time), static_cast<long>(copy));
    bool answered = false;
    while (!answered && Next(event, deadline)) {
        if (gone(event)) return 0;
        if (event.type != ClientMessage || event.xclient.message_type != status) continue;
        answered = true;
        const bool accepted = (event.xclient.data.l[1] & 1) != 0;
        std::printf("status %s\n", accepted ? "accepted" : "refused");
        std::fflush(stdout);
        if (!accepted) {
            Send(target, Intern("XdndLeave"), 0, 0, 0, 0);
            return 0;
        }
    }
    if (!answered) {
        std::printf("no answer\n");
        return 0;
    }
    Send(target, drop, 0, static_cast<long>(time), 0, 0);

    // The transfer in increments: to whom, into which property, how far.
    Window requestor = None;
    Atom property = None;
    Atom form = None;
    unsigned long long sent = 0;
    bool incrementing = false;
    const std::vector<char> increment(kIncrement, 'A');
    for (;;) {
        if (!Next(event, deadline)) {
            std::printf("sent %llu bytes\nno answer\n", sent);
            return 0;
        }
        if (gone(event)) {
            std::printf("sent %llu bytes\n", sent);
            return 0;
        }
        if (event.type == SelectionRequest && event.xselectionrequest.selection == selection) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (mode == "silent") continue;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8, plainUtf8, XA_STRING};
                XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(offered),
                                4);
                Reply(request, request.property);
            } else if (request.target != utf8 && request.target != plainUtf8 &&
                       request.target != XA_STRING) {
                Reply(request, None);
            } else if (mode == "text") {
                XChangeProperty(display, request.requestor, request.property, request.target, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
                sent += text.size();
                Reply(request, request.property);
            } else {
                requestor = request.requestor;
                property = request.property;
                form = request.target;
                incrementing = true;
                XSelectInput(display, requestor, PropertyChangeMask);
                const long whole =
                    static_cast<long>(std::min<unsigned long long>(size, 0x7fffffff));
                XChangeProperty(display, requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&whole), 1);
                Reply(request, property);
            }
        } else if (event.type == PropertyNotify && incrementing &&
                   event.xproperty.window == requestor && event.xproperty.atom == property &&
                   event.xproperty.state == PropertyDelete) {
            // The requestor has taken the last increment (or the INCR
            // announcement): the next one, or an empty one at the end.
            const std::size_t n =
                static_cast<std::size_t>(std::min<unsigned long long>(size - sent, kIncrement));
            XChangeProperty(display, requestor, property, form, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(increment.data()),
                            static_cast<int>(n));
            XFlush(display);
            sent += n;
            if (n == 0) incrementing = false;
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            const bool accepted = (event.xclient.data.l[1] & 1) != 0;
            std::printf("sent %llu bytes\nfinished %s\n", sent, accepted ? "accepted" : "refused");
            return 0;
        }
    }
}
