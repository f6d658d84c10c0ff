// Presses F1 in a window through the XTest extension and measures the time
// until a new top-level window titled "警告" (the question "中断します") is
// mapped, then answers it. For the window benchmark (f1_window.sh), which
// runs it on the same X server as the program, without a window manager.
//
//   narabio_f1_press [--answer cancel|ok|none] [--timeout MS] [--busy PID] WINDOW
//   narabio_f1_press --wait [--answer cancel|ok|none] [--timeout MS]
//
// WINDOW is the id of the window that gets the keyboard focus for the press.
// --busy presses only when the threads of process PID have used more than
// 2 ms of processor time in the last 20 ms, that is while a step runs.
// --wait presses nothing and answers a question that is open or opens within
// the time limit. Cancel (Escape, the default) lets the running step go on, OK
// (Return) stops it, none leaves the question open.
//
// One line on standard output, times in seconds of CLOCK_MONOTONIC:
//   question MS press T0 mapped T1   the question was mapped MS milliseconds after the press
//   question - mapped T1             (--wait) a question was found or mapped at T1
//   none press T0                    no question came within the time limit
//   open                             a question was already open: nothing was pressed
//   idle                             (--busy) the process was idle: nothing was pressed
// Exit codes: 0 a question came (and closed on the answer), 3 none came,
// 4 one was already open, 5 the process was idle, 1 the X server failed or the
// question did not close, 2 wrong arguments.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr const char* kTitle = "警告";

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The processor time of all threads of a process so far, in nanoseconds (the
// first field of each thread's schedstat).
long long ProcessorTime(const std::string& pid) {
    long long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        long long ns = 0;
        if (in >> ns) total += ns;
    }
    return total;
}

bool Busy(const std::string& pid) {
    const long long before = ProcessorTime(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ProcessorTime(pid) - before > 2'000'000;
}

// Windows may vanish between an event and a look at their properties.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

struct Atoms {
    Atom netWmName;
    Atom utf8String;
};

std::string WindowName(Display* display, const Atoms& atoms, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atoms.netWmName, 0, 256, False, atoms.utf8String, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && type == atoms.utf8String && format == 8) {
        std::string name(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return name;
    }
    if (data != nullptr) XFree(data);

    std::string name;
    XTextProperty text{};
    if (XGetWMName(display, window, &text) != 0 && text.value != nullptr) {
        char** list = nullptr;
        int items = 0;
        if (Xutf8TextPropertyToTextList(display, &text, &list, &items) >= Success && items > 0 &&
            list != nullptr) {
            name = list[0];
        }
        if (list != nullptr) XFreeStringList(list);
        XFree(text.value);
    }
    return name;
}

// A question that is mapped already, or None.
Window OpenQuestion(Display* display, const Atoms& atoms, Window root) {
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable &&
            WindowName(display, atoms, children[i]) == kTitle) {
            found = children[i];
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The next event before the deadline; false when none came.
bool NextEvent(Display* display, double deadline, XEvent& event) {
    for (;;) {
        if (XPending(display) > 0) {
            XNextEvent(display, &event);
            return true;
        }
        const double left = deadline - Now();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::ceil(left * 1000)));
    }
}

// Waits for a top-level window titled kTitle to be mapped; None at the
// deadline. The time is taken as the event comes, before its name is read.
Window WaitQuestion(Display* display, const Atoms& atoms, Window root, double deadline,
                    double& mapped) {
    XEvent event{};
    while (NextEvent(display, deadline, event)) {
        const double at = Now();
        if (event.type == MapNotify && event.xmap.event == root &&
            WindowName(display, atoms, event.xmap.window) == kTitle) {
            mapped = at;
            return event.xmap.window;
        }
    }
    return None;
}

void PressKey(Display* display, KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// Gives the question the focus and presses the key until it closes.
bool Answer(Display* display, Window question, KeySym key) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        XSetInputFocus(display, question, RevertToPointerRoot, CurrentTime);
        PressKey(display, key);
        const double deadline = Now() + 1.0;
        XEvent event{};
        while (NextEvent(display, deadline, event)) {
            if ((event.type == UnmapNotify && event.xunmap.window == question) ||
                (event.type == DestroyNotify && event.xdestroywindow.window == question)) {
                return true;
            }
        }
    }
    return false;
}

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--answer cancel|ok|none] [--timeout MS] [--busy PID] WINDOW\n"
                 "       %s --wait [--answer cancel|ok|none] [--timeout MS]\n",
                 self, self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool wait = false;
    KeySym answer = XK_Escape;
    long timeoutMs = 2000;
    unsigned long target = 0;
    std::string busyPid;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--wait") {
            wait = true;
        } else if (arg == "--answer" && i + 1 < argc) {
            const std::string how = argv[++i];
            if (how == "cancel") {
                answer = XK_Escape;
            } else if (how == "ok") {
                answer = XK_Return;
            } else if (how == "none") {
                answer = NoSymbol;
            } else {
                return Usage(argv[0]);
            }
        } else if (arg == "--timeout" && i + 1 < argc) {
            char* end = nullptr;
            timeoutMs = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || timeoutMs <= 0) return Usage(argv[0]);
        } else if (arg == "--busy" && i + 1 < argc) {
            busyPid = argv[++i];
            if (busyPid.find_first_not_of("0123456789") != std::string::npos) {
                return Usage(argv[0]);
            }
        } else if (target == 0 && !arg.empty() && arg[0] != '-') {
            char* end = nullptr;
            errno = 0;
            target = std::strtoul(argv[i], &end, 0);
            if (errno != 0 || *end != '\0' || target == 0) return Usage(argv[0]);
        } else {
            return Usage(argv[0]);
        }
    }
    if (wait == (target != 0) || (wait && !busyPid.empty())) return Usage(argv[0]);

    // Window names in other encodings than UTF-8 are converted through the locale.
    std::setlocale(LC_ALL, "");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "narabio_f1_press: cannot open the display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "narabio_f1_press: the X server has no XTest extension\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    const Atoms atoms{XInternAtom(display, "_NET_WM_NAME", False),
                      XInternAtom(display, "UTF8_STRING", False)};
    const Window root = DefaultRootWindow(display);
    // Selected before anything is pressed, so that no mapping goes unseen.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    Window question = OpenQuestion(display, atoms, root);
    double pressed = 0;
    double mapped = 0;
    if (wait) {
        if (question == None) {
            question = WaitQuestion(display, atoms, root,
                                    Now() + static_cast<double>(timeoutMs) / 1000, mapped);
        } else {
            mapped = Now();
        }
        if (question == None) {
            std::printf("none\n");
            return 3;
        }
        std::printf("question - mapped %.6f\n", mapped);
    } else {
        if (question != None) {
            std::printf("open\n");
            return 4;
        }
        if (!busyPid.empty() && !Busy(busyPid)) {
            std::printf("idle\n");
            return 5;
        }
        XSetInputFocus(display, static_cast<Window>(target), RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        pressed = Now();
        PressKey(display, XK_F1);
        question = WaitQuestion(display, atoms, root,
                                pressed + static_cast<double>(timeoutMs) / 1000, mapped);
        if (question == None) {
            std::printf("none press %.6f\n", pressed);
            return 3;
        }
        std::printf("question %.3f press %.6f mapped %.6f\n", (mapped - pressed) * 1000, pressed,
                    mapped);
    }
    std::fflush(stdout);

    if (answer != NoSymbol && !Answer(display, question, answer)) {
        std::fprintf(stderr, "narabio_f1_press: the question did not close\n");
        return 1;
    }
    XCloseDisplay(display);
    return 0;
}
