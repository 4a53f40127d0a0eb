// Xlib stays in this file (and the headers it includes): its macros and its Window type would
// clash with the window tests' own names.
#include "tests/support/XWindowLookup.h"

#include "tests/support/XWindowPixels.h"

namespace testsupport {

std::optional<unsigned long> waitForWindow(pid_t process, const std::string &title,
                                           std::chrono::seconds deadline) {
    return waitForWindowOf(XDisplayReader(), process, title, deadline);
}

std::optional<XWindowPlace> placeOf(unsigned long window) {
    return XDisplayReader().place(window);
}

bool askToClose(unsigned long window) {
    return XDisplayReader().askToClose(window);
}

} // namespace testsupport
