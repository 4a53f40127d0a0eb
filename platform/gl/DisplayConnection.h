// The connection to the display that the program's windows are on. The run loops sleep on it,
// and losing it (the X server ended, as at a session's end) ends the program as a signal does:
// the program winds down on its main thread, once, says which display it lost and ends with
// status 1 (EndingSignals::displayLost). Left to themselves, Xlib would call exit() from
// whichever thread met the broken connection first, while the main thread might be in exit()
// already, and the OpenGL driver would go on presenting frames over a connection that takes
// none (and may never return).
#pragma once

struct SDL_Window;

namespace platform {

struct DisplayConnection {
    // Watches the display of a window SDL has just made: from then on the run loops sleep on
    // its connection, and its loss ends the program as told above. Nothing for SDL's offscreen
    // driver, which has no display; a display other than X11's is only polled for events.
    static void watch(SDL_Window *window);
    // Whether the watched display is still there (true while none is watched): false once its
    // connection has been lost, found here if nobody found it before. Frames are presented only
    // while it answers true. Main thread.
    static bool stillThere();
};

} // namespace platform
