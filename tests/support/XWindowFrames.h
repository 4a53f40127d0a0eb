// The frames a program's window shows, as the X server takes them in, watched from outside the
// program: every frame a program presents reaches the server as a picture drawn over its whole
// window, which the server's DAMAGE extension reports, stamped with the server's own clock.
// Every window is watched from the moment it is made, so that a program started after the
// watch begins has its first frame seen too. Xlib stays in XWindowFrames.cpp (its macros would
// clash with the tests' own names).
#pragma once

#include "platform/image/RgbaImage.h"

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// A frame drawn whole into a window.
struct ShownFrame {
    unsigned long window = 0;
    // When the server took it in: milliseconds of the server's clock.
    unsigned long serverTime = 0;
    // The window's size when the frame was drawn.
    int width = 0;
    int height = 0;
    // What the window showed once the frame was seen (empty unless asked for).
    platform::RgbaImage pixels;
};

class XWindowFrames {
public:
    // Watches the display of $DISPLAY from now on.
    XWindowFrames();
    XWindowFrames(const XWindowFrames &) = delete;
    XWindowFrames &operator=(const XWindowFrames &) = delete;
    ~XWindowFrames();

    // Empty while watching; else why not (no display, no DAMAGE extension).
    const std::string &notWatchingReason() const { return _notWatchingReason; }

    // The next frame drawn whole into a window with the title that the process made, once it
    // has come; nothing when none came within the deadline. withPixels: the window is read back
    // as soon as the frame is seen, the server held meanwhile, so that the picture is that
    // frame's unless the program drew another one in the moment before.
    std::optional<ShownFrame> nextFrame(pid_t process, const std::string &title,
                                        std::chrono::milliseconds deadline,
                                        bool withPixels = false);

private:
    struct Connection;
    std::unique_ptr<Connection> _connection;
    std::string _notWatchingReason;
};

} // namespace testsupport
