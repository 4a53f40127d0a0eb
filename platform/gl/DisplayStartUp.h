// The time while a program makes its window: SDL's video started, the OpenGL library loaded, the
// window and its context made and shown. The libraries do this over the display's connection
// and take its answers on trust: Mesa reads a reply that a connection broken meanwhile never
// gave (through a null pointer), and SDL waits in Xlib for the window to map, which a broken
// connection never lets happen. A display that goes away during that time therefore ends the
// program where its main thread meets the loss, in the words and with the status of a loss met
// later (DisplayConnection): said once, status 1.
//
// A crash (SIGSEGV, SIGBUS) of the main thread within that time, while a connection to the
// display has hung up, is the loss met inside a library. Any other crash (one that came of
// running out of memory among them, at once), and every crash outside that time or on another
// thread, goes to the handler installed before, as it would have without this.
#pragma once

namespace platform {

class DisplayStartUp {
public:
    // Main thread, one at a time.
    DisplayStartUp();
    DisplayStartUp(const DisplayStartUp &) = delete;
    DisplayStartUp &operator=(const DisplayStartUp &) = delete;
    ~DisplayStartUp();
};

} // namespace platform
