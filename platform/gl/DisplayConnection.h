// The connection to the display that the program's windows are on. The run loops sleep on it,
// and losing it (the X server ended, as at a session's end) ends the program as a signal does:
// the program winds down on its main thread, once, says which display it lost and ends with
// status 1 (EndingSignals::displayLost). Left to themselves, Xlib would call exit() from
// whichever thread met the broken connection first, while the main thread might be in exit()
// already, and the OpenGL driver would go on presenting frames over a connection that takes
// none (and may never return).
//
// The program opens the display itself before SDL does (open): a display that cannot be opened
// is known then, before SDL passes over it to a video driver that shows nothing, and the
// display's loss is seen from that first connection on, the handlers for it in place before
// SDL's or the OpenGL driver's first word to the server. While the first window is being made
// (DisplayStartUp), the main thread cannot carry on past a loss it meets (Xlib would wait for
// ever for the window to map), nor while SDL takes the display's events in (its handlers use
// the server's answers unchecked); the loss then ends the program where it is met, with the
// same words and status. Once the loss is known, the run loops take no more of the display's
// events (RunLoop::lostDisplay), so that the wind-down meets it only where it can carry on.
// A request the server refuses once it has gone is the loss too, never Xlib's message and
// exit(); one refused while the display stays is logged, without a pause. A window of the
// program's that another client destroys while the display stays is the window closed: the
// program ends as when its window is closed (the main loop gets the quit a close gives it).
// A thread that watches a connection is one the program cannot do without: the program ends
// when the system refuses it (ThreadStart.h).
#pragma once

#include "platform/Outcome.h"

struct SDL_Window;

namespace platform {

struct DisplayConnection {
    // Before SDL starts its video for a window: opens a connection of the program's own to the
    // X display that DISPLAY names, kept for the life of the process and watched from then on,
    // after which SDL is asked for its X11 driver. Nothing is opened, and SDL chooses as before,
    // under Wayland (WAYLAND_DISPLAY named) or when SDL_VIDEODRIVER names a driver other than
    // x11. Fails when the display cannot be opened, saying which and why ("cannot open the
    // display :77: Connection refused"). Main thread; once: a later call gives the first call's
    // outcome.
    static Outcome<void> open();
    // Whether open() opened an X display.
    static bool opened();
    // Watches the display of a window SDL has just made: from then on the run loops sleep on
    // its connection, and its loss ends the program as told above; and watches the window, on
    // the display the program opened, for its destruction by another client. Nothing for SDL's
    // offscreen driver, which has no display; a display other than X11's is only polled for
    // events.
    static void watch(SDL_Window *window);
    // Before the program destroys a window it watched, so that its destruction is no close:
    // whether SDL may be asked to destroy it. Not a window another client destroyed already:
    // SDL hides a window it destroys and waits for the server to say it is hidden, which the
    // server never says of a window gone.
    [[nodiscard]] static bool forget(SDL_Window *window);
    // Whether the display is still there (true while none is opened or watched): false once a
    // connection to it has been lost, found here if nobody found it before. Frames are
    // presented only while it answers true. Main thread.
    static bool stillThere();

    // How long a crash inside a library while the first window is being made waits for a
    // connection to hang up, to be taken for the loss: the server closes its clients one after
    // another as it ends.
    static constexpr int hangUpWait = 1000; // milliseconds

    // For DisplayStartUp, on the main thread: while it is true, a loss that the main thread
    // meets ends the program there (endNow) rather than letting it carry on.
    static void setStartingUp(bool startingUp);
    // Whether a connection to the display has hung up (the program's own or a watched one),
    // waiting at most `milliseconds` for it. Async-signal-safe.
    static bool hungUpWithin(int milliseconds);
    // The display lost where the main thread cannot carry on: the loss is said once (by this
    // thread, or by the one that found it first, which this waits for) and the program ends as
    // told at once, with status 1 unless a signal told it to end before.
    [[noreturn]] static void endNow();
    // The same in a crash's signal handler: async-signal-safe (the crash may have come inside
    // malloc or the C streams, holding their locks), so the C streams are not flushed.
    [[noreturn]] static void endNowInACrash();
};

} // namespace platform
