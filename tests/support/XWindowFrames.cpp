// Frames seen through the X server's DAMAGE extension; Xlib kept in this file.
#include "tests/support/XWindowFrames.h"

#include "tests/support/XWindowPixels.h"

#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <map>

namespace testsupport {

struct XWindowFrames::Connection {
    Display *display = nullptr;
    int damageEventBase = 0;
    // Whether each window that has drawn so far is the one looked for.
    std::map<Window, bool> looked;

    ~Connection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
};

XWindowFrames::XWindowFrames() : _connection(std::make_unique<Connection>()) {
    Connection &connection = *_connection;
    connection.display = XOpenDisplay(nullptr);
    if (connection.display == nullptr) {
        _notWatchingReason = "no connection to the X server of $DISPLAY";
        return;
    }
    // A window that goes before it is watched or read is no error of the test.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    int errorBase = 0;
    if (XDamageQueryExtension(connection.display, &connection.damageEventBase, &errorBase) ==
        False) {
        _notWatchingReason = "the X server has no DAMAGE extension";
        return;
    }
    // The programs' windows are made as children of the root, before a window manager takes
    // them into its frames.
    XSelectInput(connection.display, DefaultRootWindow(connection.display), SubstructureNotifyMask);
    XSync(connection.display, False);
}

XWindowFrames::~XWindowFrames() = default;

std::optional<ShownFrame> XWindowFrames::nextFrame(pid_t process, const std::string &title,
                                                   std::chrono::milliseconds deadline,
                                                   bool withPixels) {
    Connection &connection = *_connection;
    if (!_notWatchingReason.empty()) {
        return std::nullopt;
    }
    Display *display = connection.display;
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                // Each damaged rectangle reported as it comes: a presented frame is one
                // picture over the whole window.
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles);
                continue;
            }
            if (event.type != connection.damageEventBase + XDamageNotify) {
                continue;
            }
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            const bool whole = damage.area.x <= 0 && damage.area.y <= 0 &&
                               damage.area.x + damage.area.width >= damage.geometry.width &&
                               damage.area.y + damage.area.height >= damage.geometry.height;
            if (!whole) {
                continue;
            }
            auto known = connection.looked.find(damage.drawable);
            if (known == connection.looked.end()) {
                // The client library names a window before it shows anything in it.
                known = connection.looked
                            .emplace(damage.drawable,
                                     windowTitle(display, damage.drawable) == title &&
                                         windowProcess(display, damage.drawable) == process)
                            .first;
            }
            if (!known->second) {
                continue;
            }
            ShownFrame frame{.window = damage.drawable,
                             .serverTime = damage.timestamp,
                             .width = damage.geometry.width,
                             .height = damage.geometry.height,
                             .pixels = {}};
            if (withPixels) {
                XGrabServer(display);
                XWindowAttributes attributes;
                XImage *image = nullptr;
                if (XGetWindowAttributes(display, damage.drawable, &attributes) != 0) {
                    image = XGetImage(display, damage.drawable, 0, 0,
                                      static_cast<unsigned>(attributes.width),
                                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
                }
                XUngrabServer(display);
                XFlush(display);
                if (image != nullptr) {
                    frame.pixels = rgbaOf(*image);
                    XDestroyImage(image);
                }
            }
            return frame;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    }
}

} // namespace testsupport
