// Ending signals caught, the main run loop woken, and the process ended by the signal at last.
#include "platform/foundation/EndingSignals.h"

#include "platform/foundation/RunLoop.h"
#include "platform/log/SystemLog.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");

// The handler only writes a byte here; a thread of its own reads it and wakes the main run
// loop, which a handler cannot do safely (SDL's queue takes a lock).
int wakeWriteEnd = -1;

void onEndingSignal(int signal) {
    int none = 0;
    receivedSignal.compare_exchange_strong(none, signal);
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe has woken the thread already.
    [[maybe_unused]] const ssize_t written = ::write(wakeWriteEnd, &byte, 1);
    errno = savedErrno;
}

void wakeMainRunLoopOnEachSignal(int readEnd) {
    for (;;) {
        char byte = 0;
        const ssize_t count = ::read(readEnd, &byte, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        // The loop's runs look at received() before every turn.
        RunLoop::postToMain([] {});
    }
}

} // namespace

void EndingSignals::catchSignals(std::initializer_list<int> signals) {
    assert(wakeWriteEnd < 0 && "signals are caught once");
    // The program's own handlers stand, never SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0 || ::fcntl(wake[1], F_SETFL, O_NONBLOCK) != 0) {
        systemLog(LogLevel::error, "signals cannot end the program: no pipe: %s",
                  std::strerror(errno));
        return;
    }
    wakeWriteEnd = wake[1];
    // Lives as long as the process: it only ever waits on the pipe.
    std::thread(wakeMainRunLoopOnEachSignal, wake[0]).detach();
    std::atexit(&EndingSignals::endBySignalReceived);
    for (const int signal : signals) {
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = &onEndingSignal;
        sigemptyset(&action.sa_mask);
        // Calls a signal interrupts go on: the libraries under the program do not all expect
        // EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

int EndingSignals::received() {
    return receivedSignal.load();
}

void EndingSignals::endBySignalReceived() {
    const int signal = receivedSignal.load();
    if (signal == 0) {
        return;
    }
    std::fflush(nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Every signal caught here ends the process by default; should one not have, the status
    // still says which it was.
    std::_Exit(128 + signal);
}

} // namespace platform
