// A program's window found on the X server of $DISPLAY from outside the program, and where it
// lies, for tests whose own names (Window, None, Status...) Xlib's headers would clash with: Xlib
// stays in XWindowLookup.cpp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace testsupport {

// A window's place on the screen: its own area (inside any decoration) in root coordinates.
struct XWindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int screenWidth = 0;
    int screenHeight = 0;
};

// Waits until the X server of $DISPLAY shows a window with the title that the process made: the
// window, or nothing once the process has ended or the deadline has passed, the test failed
// saying what it waited for and what it saw (waitForWindowOf in XWindowPixels.h).
std::optional<unsigned long> waitForWindow(pid_t process, const std::string &title,
                                           std::chrono::seconds deadline);

// Where the window is now, or nothing when it is gone or not viewable.
std::optional<XWindowPlace> placeOf(unsigned long window);

// Asks the window's program to close it, as a window manager's close button does, after every
// event the X server made for it before (XDisplayReader::askToClose): true once asked.
bool askToClose(unsigned long window);

} // namespace testsupport
