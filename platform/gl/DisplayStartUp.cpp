// A window's start-up: a crash of the main thread in it taken for the display's loss when a
// connection to the display has hung up.
#include "platform/gl/DisplayStartUp.h"

#include "platform/foundation/OutOfMemory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/DisplayConnection.h"

#include <array>
#include <atomic>
#include <cassert>
#include <csignal>

namespace platform {
namespace {

constexpr std::array<int, 2> crashSignals = {SIGSEGV, SIGBUS};
struct sigaction actionsBefore[crashSignals.size()];
std::atomic<bool> startingUp{false};

// The signal is given back to what took it before the start-up, which then takes it as it
// would have: a fault comes again as the handler returns, a signal sent is sent again.
void passOn(int signal, const siginfo_t *info) {
    for (std::size_t index = 0; index < crashSignals.size(); ++index) {
        if (crashSignals[index] == signal) {
            ::sigaction(signal, &actionsBefore[index], nullptr);
        }
    }
    if (info->si_code <= 0) {
        ::raise(signal);
    }
}

// Async-signal-safe: the crash may have come inside malloc or the C streams, holding their
// locks. A crash on SDL's connection may come a moment before the program's own connection
// hangs up, and waits for it (DisplayConnection::hangUpWait); a crash that has nothing to do
// with the display is held up as long, once. One that came of running out of memory (the
// renderer's driver given no memory as it makes its context) goes on at once: after the wait,
// the allocation that failed would be too long ago to tell it (OutOfMemory.h).
void onCrash(int signal, siginfo_t *info, void *) {
    if (startingUp.load() && RunLoop::isMainThread() &&
        signalOfMemory(*info) == SignalOfMemory::none &&
        DisplayConnection::hungUpWithin(DisplayConnection::hangUpWait)) {
        DisplayConnection::endNowInACrash();
    }
    passOn(signal, info);
}

} // namespace

DisplayStartUp::DisplayStartUp() {
    assert(RunLoop::isMainThread() && !startingUp.load() && "one start-up, on the main thread");
    struct sigaction action {};
    action.sa_sigaction = &onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t index = 0; index < crashSignals.size(); ++index) {
        ::sigaction(crashSignals[index], &action, &actionsBefore[index]);
    }
    startingUp = true;
    DisplayConnection::setStartingUp(true);
}

DisplayStartUp::~DisplayStartUp() {
    DisplayConnection::setStartingUp(false);
    startingUp = false;
    for (std::size_t index = 0; index < crashSignals.size(); ++index) {
        // Unless a handler installed meanwhile has taken the signal over.
        struct sigaction current {};
        ::sigaction(crashSignals[index], nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &onCrash) {
            ::sigaction(crashSignals[index], &actionsBefore[index], nullptr);
        }
    }
}

} // namespace platform
