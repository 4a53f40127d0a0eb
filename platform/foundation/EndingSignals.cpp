// Ending signals caught, the main run loop woken, and the process ended by the signal at last.
#include "platform/foundation/EndingSignals.h"

#include "platform/foundation/RunLoop.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <semaphore.h>
#include <thread>

namespace platform {
namespace {

std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");

// The handler only posts this semaphore (safe in a handler, and it takes no file descriptor
// from the program); a thread of its own waits on it and wakes the main run loop, which a
// handler cannot do safely (SDL's queue takes a lock).
sem_t wake;
bool caught = false;

void onEndingSignal(int signal) {
    int none = 0;
    receivedSignal.compare_exchange_strong(none, signal);
    const int savedErrno = errno;
    ::sem_post(&wake);
    errno = savedErrno;
}

void wakeMainRunLoopOnEachSignal() {
    for (;;) {
        if (::sem_wait(&wake) != 0) {
            continue; // interrupted
        }
        // The loop's runs look at received() before every turn.
        RunLoop::postToMain([] {});
    }
}

} // namespace

void EndingSignals::catchSignals(std::initializer_list<int> signals) {
    assert(!caught && "signals are caught once");
    caught = true;
    // The program's own handlers stand, never SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ::sem_init(&wake, 0, 0);
    // Lives as long as the process: it only ever waits on the semaphore.
    std::thread(wakeMainRunLoopOnEachSignal).detach();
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
