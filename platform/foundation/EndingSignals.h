// The signals that tell a program to end: SIGINT (Ctrl+C), SIGTERM (kill, timeout, a session's
// end), SIGHUP (its terminal closed) and, for a program whose output is a pipe, SIGPIPE (the
// reader went away). Each is caught, so that the program winds down as it does at its own end
// (files written whole, settings saved), and then ends by that same signal, raised again with
// its default action. Its parent thus learns what ended it, as the convention asks: a shell
// shows status 128 + the signal (130 for SIGINT, 143 for SIGTERM), and a shell running a script
// stops the script on a child that died of SIGINT, which it would not on one that merely
// exited with 130.
//
// Losing its display tells a program with a window to end in the same way (displayLost), except
// that it then ends with status 1, as a program ends on a failure it has named.
//
// Once told, the main run loop is woken and its runs (RunLoop::run, runUntil, runFor) return; a
// program's own loops that do not turn the run loop (frames drawn one after another) ask
// received() or told(). A program that returns from main ends as told once exit() has destroyed
// the static objects made after catchSignals (it registers the ending with atexit); one that
// ends with _Exit calls endAsTold() itself first.
//
// Whatever the program is doing (a costly file, a call that blocks, a wind-down that hangs), it
// ends within windDownGrace of being told: a thread of its own then ends it as told, without
// waiting for the wind-down any longer. Files are saved whole (replaced at once, never written
// over), so at worst the previous version stays.
//
// A second signal ends the program at once, by that second signal: Ctrl+C pressed again, a kill
// repeated, whoever sends it does not want to wait. But one request may come twice: GNU timeout
// signals the program and then its process group, and so do a session manager or a supervisor
// that end a process and its group. The same signal again within sameRequestWithin of the first
// is that one request, and the program winds down as on one. SIGPIPE asks nothing new either: it
// comes from the program's own writes into a pipe that is gone, again and again while it winds
// down. A lost display is not a signal: a signal after it is the first.
//
// SIGINT, SIGTERM and SIGHUP are blocked in every thread and taken by a thread of their own, so
// that they interrupt no call and wait for no thread (a thread blocked in a write to a pipe
// nobody reads, say). A program that starts other programs gives them no signal blocked.
//
// A signal the program was started with ignored stays ignored: nohup and a shell's background
// jobs ignore SIGHUP or SIGINT on purpose.
#pragma once

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <optional>

namespace platform {

class EndingSignals {
public:
    // How long a program told to end may wind down before it is ended as told all the same:
    // well inside the three seconds a user or a session's end gives it, and time enough for
    // a program's own end (a last frame, a save) on a busy machine.
    static constexpr std::chrono::milliseconds windDownGrace{2000};
    // How long after the first signal the same signal still counts as the same request. The
    // copies of one request are sent one right after the other, and arrive some tens of
    // milliseconds apart at most on a busy machine (55 ms seen from timeout, on one core with
    // ten threads spinning); a person presses Ctrl+C again on seeing the program still there,
    // which takes a reaction's time, a quarter of a second and more.
    static constexpr std::chrono::milliseconds sameRequestWithin{250};

    // Catches the signals from now on; called once, first thing in main, before the program
    // makes its first thread (which keeps them blocked, as every thread made after it does) and
    // before a run loop starts SDL's events (which would otherwise catch SIGINT and SIGTERM for
    // a quit event that only a window heeds). The two threads of its own that the signals
    // need end the program when the system refuses them (ThreadStart.h).
    static void catchSignals(std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP});
    // The first caught signal that arrived, or 0. Any thread, also a signal handler.
    static int received();
    // Whether the program has been told to end: by a signal, or by losing its display. Any
    // thread.
    static bool told();
    // From any thread, also more than once, also a signal handler (async-signal-safe): the
    // program's display went away. The program says so (the saying of the first call, a line
    // on standard error, said before the program ends), winds down and ends with status 1,
    // unless a signal told it to end before. The saying, a line without its end, lives as long
    // as the process.
    static void displayLost(const char *saying);
    // What a caught signal asks of a program that the signal `first` told to end at `firstAt`
    // (none: that signal is being taken in at this very moment), arriving at `at` (on the
    // monotonic clock): nothing new, or to end at once by it. Async-signal-safe.
    enum class Repeat { nothingNew, endAtOnce };
    static Repeat repeatOf(int first, std::optional<std::chrono::nanoseconds> firstAt, int signal,
                           std::chrono::nanoseconds at);
    // Once told: flushes the C streams and ends the process as told (never returns): by the
    // first signal, or with status 1 when the display was lost first. Otherwise it returns at
    // once.
    static void endAsTold();
    // The same without flushing the C streams, for a crash's signal handler: async-signal-safe
    // (the crash may have come inside the C streams, or inside malloc, holding their locks).
    static void endAtOnceAsTold();
};

} // namespace platform
