// Takes over the X clipboard (the CLIPBOARD selection) and never answers a
// request for it: another program that hangs while it holds the clipboard.
// Prints "owner" once it holds the clipboard; ends when another program takes
// the clipboard over, or when it is killed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "silent_owner: cannot open the display\n");
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // A timestamp for the ownership: the server's time of a change to the window.
    XSelectInput(display, window, PropertyChangeMask);
    const Atom stamp = XInternAtom(display, "SILENT_OWNER_STAMP", False);
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event{};
    do {
        XNextEvent(display, &event);
    } while (event.type != PropertyNotify);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, clipboard, window, event.xproperty.time);
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "silent_owner: cannot take the clipboard\n");
        return 1;
    }
    std::printf("owner\n");
    std::fflush(stdout);
    // Requests (SelectionRequest) are read and left unanswered.
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == SelectionClear) break;
    }
    XCloseDisplay(display);
    return 0;
}
