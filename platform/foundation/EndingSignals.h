// The signals that tell a program to end: SIGINT (Ctrl+C), SIGTERM (kill, timeout, a session's
// end), SIGHUP (its terminal closed) and, for a program whose output is a pipe, SIGPIPE (the
// reader went away). Each is caught, so that the program winds down as it does at its own end
// (files written whole, settings saved), and then ends by that same signal, raised again with
// its default action. Its parent thus learns what ended it, as the convention asks: a shell
// shows status 128 + the signal (130 for SIGINT, 143 for SIGTERM), and a shell running a script
// stops the script on a child that died of SIGINT, which it would not on one that merely
// exited with 130.
//
// Once a signal has arrived, the main run loop is woken and its runs (RunLoop::run, runUntil,
// runFor) return; a program's own loops that do not turn the run loop (frames drawn one after
// another) ask received(). A program that returns from main ends by the signal once exit() has
// destroyed the static objects made after catchSignals (it registers the ending with atexit);
// one that ends with _Exit calls endBySignalReceived() itself first.
//
// A signal the program was started with ignored stays ignored: nohup and a shell's background
// jobs ignore SIGHUP or SIGINT on purpose. A second signal changes nothing: the first one's
// wind-down goes on.
#pragma once

#include <csignal>
#include <initializer_list>

namespace platform {

class EndingSignals {
public:
    // Catches the signals from now on; called once, first thing in main, before a run loop
    // starts SDL's events (which would otherwise catch SIGINT and SIGTERM for a quit event
    // that only a window heeds).
    static void catchSignals(std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP});
    // The first caught signal that arrived, or 0. Any thread, also a signal handler.
    static int received();
    // Once a signal has arrived: flushes the C streams and ends the process by that signal
    // (never returns). Without one it returns at once.
    static void endBySignalReceived();
};

} // namespace platform
