// Xlib stays in this file (and the headers it includes): its macros and its Window type would
// clash with the window tests' own names.
#include "tests/support/XWindowLookup.h"

// GoogleTest before Xlib, whose macros (None) would stand for its names.
#include <gtest/gtest.h>

#include "tests/support/XWindowPixels.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

std::optional<unsigned long> waitForWindow(pid_t process, const std::string &title,
                                           std::chrono::seconds deadline) {
    const std::string what = "the window \"" + title + "\" of process " + std::to_string(process);
    const XDisplayReader reader;
    if (!reader.isOpen()) {
        ADD_FAILURE() << "no connection to the X server to look for " << what;
        return std::nullopt;
    }
    // Readable once the process has ended, reaped or not.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::optional<unsigned long> window;
    while (!(window = reader.findWindow(title, process))) {
        pollfd watch{ended, POLLIN, 0};
        if (ended < 0 || poll(&watch, 1, 50) == 1) {
            ADD_FAILURE() << "the process ended before " << what << " showed";
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << what << " did not show within " << deadline.count() << " s";
            break;
        }
    }
    if (ended >= 0) {
        close(ended);
    }
    return window;
}

std::optional<XWindowPlace> placeOf(unsigned long window) {
    return XDisplayReader().place(window);
}

} // namespace testsupport
