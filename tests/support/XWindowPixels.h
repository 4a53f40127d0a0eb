// What a window shows and where it lies, read from the X server as any other client reads them
// (XGetImage, XGetWindowAttributes), never through the program's own capture of its frames.
#pragma once

#include "platform/image/RgbaImage.h"
// GoogleTest before Xlib, whose macros (None) would stand for its names.
#include "tests/support/ChildProcess.h"
#include "tests/support/XWindowLookup.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The window's title (WM_NAME); empty without one.
inline std::string windowTitle(Display *display, Window window) {
    char *name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// The process that made the window, by the _NET_WM_PID its client library sets; nothing
// without one.
inline std::optional<long> windowProcess(Display *display, Window window) {
    const Atom pid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<long> process;
    if (XGetWindowProperty(display, window, pid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        items == 1 && format == 32) {
        process = *reinterpret_cast<long *>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return process;
}

// The picture of an image the X server gave, in its true colours (opaque).
inline platform::RgbaImage rgbaOf(XImage &image) {
    auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    platform::RgbaImage result(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long value = XGetPixel(&image, x, y);
            result.setPixel(
                x, y,
                {static_cast<std::uint8_t>((value & image.red_mask) >> shiftOf(image.red_mask)),
                 static_cast<std::uint8_t>((value & image.green_mask) >> shiftOf(image.green_mask)),
                 static_cast<std::uint8_t>((value & image.blue_mask) >> shiftOf(image.blue_mask)),
                 255});
        }
    }
    return result;
}

// One connection to the display named (by default DISPLAY's) for the life of the object.
class XDisplayReader {
public:
    // A window that goes while it is read is an answer (nothing), not the end of the process
    // that Xlib's default error handler makes of it.
    explicit XDisplayReader(const char *display = nullptr) : _display(XOpenDisplay(display)) {
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    XDisplayReader(const XDisplayReader &) = delete;
    XDisplayReader &operator=(const XDisplayReader &) = delete;
    ~XDisplayReader() {
        if (_display != nullptr) {
            XCloseDisplay(_display);
        }
    }
    bool isOpen() const { return _display != nullptr; }

    // The window that has the keyboard focus; 0 for none or the pointer's root.
    unsigned long focusedWindow() const {
        Window focus = 0;
        int revert = 0;
        if (_display == nullptr) {
            return 0;
        }
        XGetInputFocus(_display, &focus, &revert);
        return focus == PointerRoot ? 0 : focus;
    }

    // Whether a window manager runs: one announces itself by a window named on the root's
    // _NET_SUPPORTING_WM_CHECK.
    bool windowManagerRuns() const {
        if (_display == nullptr) {
            return false;
        }
        const Atom check = XInternAtom(_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        const bool found =
            XGetWindowProperty(_display, DefaultRootWindow(_display), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &items, &after, &data) == Success &&
            items == 1;
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    }

    // Whether a window manager manages windows by the deadline: it shows a window of the
    // reader's own. One announces itself (windowManagerRuns) as it begins its start, and a
    // window mapped in the time until its start has come to manage the windows there (openbox
    // looks at them once) stays unmapped for good: so a window is mapped now and then until the
    // manager shows one of them. They go again.
    bool windowManagerShowsAWindowWithin(std::chrono::seconds deadline) const {
        if (_display == nullptr || !windowManagerRuns()) {
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + deadline;
        std::vector<Window> probes;
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < end) {
            probes.push_back(
                XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 10, 10, 0, 0, 0));
            XMapWindow(_display, probes.back());
            XSync(_display, False);
            for (int look = 0; look < 5 && !shown; ++look) {
                poll(nullptr, 0, 50);
                shown = std::any_of(probes.begin(), probes.end(),
                                    [this](Window probe) { return place(probe).has_value(); });
            }
        }
        for (const Window probe : probes) {
            XDestroyWindow(_display, probe);
        }
        XSync(_display, False);
        return shown;
    }

    // The first viewable window with the title (any title when empty) anywhere in the tree, or
    // nothing; with a process given, only a window that process made (by the _NET_WM_PID its
    // client library sets).
    std::optional<unsigned long> findWindow(const std::string &title,
                                            std::optional<long> process = std::nullopt) const {
        return _display != nullptr ? search(DefaultRootWindow(_display), title, process)
                                   : std::nullopt;
    }

    // The windows the process made, viewable or not, as a failure message names them: each
    // with its title and map state; "none" when there is none.
    std::string describeWindowsOf(long process) const {
        std::ostringstream text;
        if (_display != nullptr) {
            describe(DefaultRootWindow(_display), process, text);
        }
        return text.str().empty() ? "none" : text.str();
    }

    // Asks the window's program to close it, as a window manager's close button does (the
    // WM_DELETE_WINDOW protocol); true once the X server has taken the request. The message
    // reaches the program after every event the server made for it before, a click that
    // xdotool has sent and returned from among them (xdotool waits for the server as it closes
    // its connection).
    bool askToClose(unsigned long window) const {
        if (_display == nullptr) {
            return false;
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(_display, window, False, NoEventMask, &event) != 0;
        XSync(_display, False);
        return sent;
    }

    // Where the window is, or nothing when it is gone or not viewable.
    std::optional<XWindowPlace> place(unsigned long window) const {
        XWindowAttributes attributes;
        if (_display == nullptr || XGetWindowAttributes(_display, window, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            return std::nullopt;
        }
        XWindowPlace place;
        Window child = 0;
        XTranslateCoordinates(_display, window, attributes.root, 0, 0, &place.x, &place.y, &child);
        place.width = attributes.width;
        place.height = attributes.height;
        place.screenWidth = WidthOfScreen(attributes.screen);
        place.screenHeight = HeightOfScreen(attributes.screen);
        return place;
    }

    // What the screen shows of the window, as the X server holds it: the part of the window
    // on the screen (read from the root window, so that a window reaching past the screen's
    // edge can be read too), or nothing when it cannot be read.
    std::optional<platform::RgbaImage> pixels(unsigned long window) const {
        const std::optional<XWindowPlace> where = place(window);
        if (!where) {
            return std::nullopt;
        }
        const int left = std::max(where->x, 0);
        const int top = std::max(where->y, 0);
        const int width = std::min(where->x + where->width, where->screenWidth) - left;
        const int height = std::min(where->y + where->height, where->screenHeight) - top;
        if (width <= 0 || height <= 0) {
            return std::nullopt;
        }
        XImage *image = XGetImage(_display, DefaultRootWindow(_display), left, top,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) {
            return std::nullopt;
        }
        platform::RgbaImage result = rgbaOf(*image);
        XDestroyImage(image);
        return result;
    }

private:
    std::optional<unsigned long> search(Window window, const std::string &title,
                                        std::optional<long> process) const {
        if ((title.empty() || windowTitle(_display, window) == title) &&
            (!process || windowProcess(_display, window) == process) && place(window)) {
            return window;
        }
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(_display, window, &root, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        std::optional<unsigned long> found;
        for (unsigned int child = 0; child < count && !found; ++child) {
            found = search(children[child], title, process);
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    void describe(Window window, long process, std::ostringstream &text) const {
        XWindowAttributes attributes;
        if (windowProcess(_display, window) == process &&
            XGetWindowAttributes(_display, window, &attributes) != 0) {
            text << (text.str().empty() ? "" : ", ") << "0x" << std::hex << window << std::dec
                 << " \"" << windowTitle(_display, window) << "\" "
                 << (attributes.map_state == IsViewable     ? "viewable"
                     : attributes.map_state == IsUnviewable ? "mapped under an unmapped parent"
                                                            : "unmapped");
        }
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(_display, window, &root, &parent, &children, &count) == 0) {
            return;
        }
        for (unsigned int child = 0; child < count; ++child) {
            describe(children[child], process, text);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }

    Display *_display;
};

// How the process ended, when it has ended and is this process's child not yet waited for (it
// is left to be waited for): "ended with status N" or "ended by signal N"; else how it stands.
inline std::string processEndOrState(pid_t process) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == process) {
        return info.si_code == CLD_EXITED ? "ended with status " + std::to_string(info.si_status)
                                          : "ended by signal " + std::to_string(info.si_status);
    }
    const char state = processState(process);
    return state == '\0' ? "gone" : std::string("running (state ") + state + ")";
}

// Waits until the server shows a viewable window with the title (any title when empty) that the
// process made: the window; or nothing once the process has ended or the deadline has passed,
// the test failed saying what it waited for and what it saw (how the process stands, the
// windows it made). A program that ends, or never shows its window, fails the test instead of
// hanging it.
inline std::optional<unsigned long> waitForWindowOf(const XDisplayReader &reader, pid_t process,
                                                    const std::string &title,
                                                    std::chrono::seconds deadline) {
    const std::string what = (title.empty() ? "a window" : "the window \"" + title + "\"") +
                             " of process " + std::to_string(process);
    if (!reader.isOpen()) {
        ADD_FAILURE() << "no connection to the X server to look for " << what;
        return std::nullopt;
    }
    // Readable once the process has ended, reaped or not.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
    const auto start = std::chrono::steady_clock::now();
    std::optional<unsigned long> window;
    while (!(window = reader.findWindow(title, process))) {
        pollfd watch{ended, POLLIN, 0};
        const bool gone = ended < 0 || poll(&watch, 1, 50) == 1;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (gone || waited > deadline) {
            ADD_FAILURE() << what << " did not show within "
                          << std::chrono::duration_cast<std::chrono::seconds>(waited).count()
                          << " s: the process " << processEndOrState(process)
                          << "; its windows: " << reader.describeWindowsOf(process)
                          << "; a window manager "
                          << (reader.windowManagerRuns() ? "runs" : "none");
            break;
        }
    }
    if (ended >= 0) {
        close(ended);
    }
    return window;
}

} // namespace testsupport
