// The program's own windows on the watched display, by their X window numbers, and whether each
// has been destroyed by another client of the display (a user's `xdotool windowclose`, a session
// tool): DisplayConnection hears of a destruction, and takes a request the display refused for
// a window of the program as its close only when the window is gone. Any thread.
#pragma once

#include <cstdint>

namespace platform {

class WatchedWindows {
public:
    enum class State {
        // No window of the program's (another client's, a pixmap, none), or one it forgot.
        notTheProgramsWindow,
        showing,
        destroyedFromOutside,
    };

    static void add(std::uint32_t window);
    // Before the program destroys the window itself: its destruction is no close from outside.
    static void forget(std::uint32_t window);
    static State stateOf(std::uint32_t window);
    // Marks a window of the program's as destroyed from outside: true the first time, false for
    // one already marked and for a window that is not the program's.
    static bool markDestroyedFromOutside(std::uint32_t window);
};

} // namespace platform
