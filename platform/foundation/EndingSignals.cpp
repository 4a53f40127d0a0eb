// Ending signals caught, the main run loop woken, and the process ended as told at last: after
// its wind-down, or when that takes longer than its grace, or at once on a second signal.
#include "platform/foundation/EndingSignals.h"

#include "platform/foundation/MonotonicClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadStart.h"
#include "platform/foundation/WholeWrite.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Everything here is read and written in signal handlers too.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// The first caught signal that arrived, or 0.
std::atomic<int> receivedSignal{0};
// When it arrived, in nanoseconds of the monotonic clock; 0 while it is being taken in.
std::atomic<std::int64_t> receivedSignalAt{0};
// What told the program to end first: a signal (its number), the display's loss, or nothing
// yet. It decides how the program ends.
constexpr int displayLostFirst = -1;
std::atomic<int> firstEnding{0};
// When that was, in nanoseconds of the monotonic clock.
std::atomic<std::int64_t> toldAt{0};

// The first ending only posts this semaphore (safe in a handler, and it takes no file
// descriptor from the program); a thread of its own waits on it, wakes the main run loop, which
// a handler cannot do safely (the loop's queue takes a lock), and ends the process should the
// wind-down outlast its grace.
sem_t firstEndingCame;
std::atomic<bool> caught{false};

// Async-signal-safe.
void noteTold(int reason) {
    int none = 0;
    if (firstEnding.compare_exchange_strong(none, reason)) {
        toldAt.store(monotonicNanoseconds());
        if (caught.load()) {
            ::sem_post(&firstEndingCame);
        }
    }
}

// Ends the process by the signal, with its default action, from any thread (its own mask
// set aside); async-signal-safe.
[[noreturn]] void endBy(int signal) {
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

// Ends the process as the first ending asks, without a word more: nothing here may wait for
// a lock that the stuck wind-down holds (the C streams').
[[noreturn]] void endNowAsTold() {
    const int first = firstEnding.load();
    if (first > 0) {
        endBy(first);
    }
    std::_Exit(1);
}

// A caught signal, taken in by the thread that waits for them or by a handler; async-signal-safe.
void take(int signal) {
    const std::int64_t now = monotonicNanoseconds();
    int first = 0;
    if (receivedSignal.compare_exchange_strong(first, signal)) {
        receivedSignalAt.store(now);
        noteTold(signal);
        return;
    }
    const std::int64_t firstAt = receivedSignalAt.load();
    if (EndingSignals::repeatOf(
            first, firstAt == 0 ? std::nullopt : std::optional(std::chrono::nanoseconds(firstAt)),
            signal, std::chrono::nanoseconds(now)) == EndingSignals::Repeat::endAtOnce) {
        endBy(signal);
    }
}

void onEndingSignal(int signal) {
    const int savedErrno = errno;
    take(signal);
    errno = savedErrno;
}

// The caught signals that the program's threads keep blocked, for the one thread that waits
// for them. SIGPIPE is not among them: it goes to the thread whose write met the broken pipe.
sigset_t waitedFor;

void takeSignalsInTurn() {
    for (;;) {
        const int signal = ::sigwaitinfo(&waitedFor, nullptr);
        if (signal > 0) {
            take(signal);
        }
    }
}

void blockEverySignal() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

// What the program says of its lost display: once, by the call that tells of the loss or by
// the end, whichever comes first (the end may come before that call has said it). Without
// locks and without the C streams: the end may come in a crash's signal handler.
std::atomic<const char *> displayLoss{nullptr};
enum class Saying { notYet, begun, done };
std::atomic<Saying> displayLossSaying{Saying::notYet};
static_assert(std::atomic<Saying>::is_always_lock_free);
static_assert(std::atomic<const char *>::is_always_lock_free);
// The longest line said; a longer saying is cut.
constexpr std::size_t sayingCapacity = 1024;

// Async-signal-safe.
void sayDisplayLoss() {
    const char *saying = displayLoss.load();
    if (saying == nullptr) {
        return;
    }
    Saying expected = Saying::notYet;
    if (displayLossSaying.compare_exchange_strong(expected, Saying::begun)) {
        char line[sayingCapacity];
        std::size_t length = 0;
        while (saying[length] != '\0' && length + 1 < sizeof line) {
            line[length] = saying[length];
            ++length;
        }
        line[length++] = '\n';
        writeWhole(STDERR_FILENO, line, length);
        displayLossSaying = Saying::done;
        return;
    }
    // The end waits for a saying begun on another thread.
    while (displayLossSaying.load() != Saying::done) {
        const timespec moment{0, 1'000'000};
        ::nanosleep(&moment, nullptr);
    }
}

void endWithinGraceOnceTold() {
    blockEverySignal();
    while (::sem_wait(&firstEndingCame) != 0) {
    }
    // The loop's runs look at told() before every turn.
    RunLoop::postToMain([] {});
    const std::int64_t deadline =
        toldAt.load() +
        std::chrono::duration_cast<std::chrono::nanoseconds>(EndingSignals::windDownGrace).count();
    const timespec until{static_cast<std::time_t>(deadline / 1'000'000'000),
                         static_cast<long>(deadline % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
    endNowAsTold();
}

} // namespace

void EndingSignals::catchSignals(std::initializer_list<int> signals) {
    assert(!caught.load() && "signals are caught once");
    // The program's own handlers stand, never SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ::sem_init(&firstEndingCame, 0, 0);
    caught = true;
    std::atexit(&EndingSignals::endAsTold);
    sigemptyset(&waitedFor);
    for (const int signal : signals) {
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        // For a thread that has the signal unblocked after all (one a library made so), and
        // for SIGPIPE.
        struct sigaction action {};
        action.sa_handler = &onEndingSignal;
        sigemptyset(&action.sa_mask);
        // Calls a signal interrupts go on: the libraries under the program do not all expect
        // EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
        if (signal != SIGPIPE) {
            sigaddset(&waitedFor, signal);
        }
    }
    // Blocked here, first thing in main, they stay blocked in every thread made from now on:
    // no handler interrupts a call of the program's or of a library's, and none waits for a
    // thread that never comes to take it (a blocked call, or under ThreadSanitizer any call
    // it does not intercept).
    ::pthread_sigmask(SIG_BLOCK, &waitedFor, nullptr);
    // Both live as long as the process. Without either, a signal would end the program
    // without its wind-down, or a wind-down could hold it for ever.
    startThreadOrEnd("the ending signals' thread", takeSignalsInTurn).detach();
    startThreadOrEnd("the wind-down's timer thread", endWithinGraceOnceTold).detach();
}

int EndingSignals::received() {
    return receivedSignal.load();
}

EndingSignals::Repeat EndingSignals::repeatOf(int first,
                                              std::optional<std::chrono::nanoseconds> firstAt,
                                              int signal, std::chrono::nanoseconds at) {
    if (signal == SIGPIPE) {
        return Repeat::nothingNew;
    }
    // Copies taken in at once, on two threads, may be noted in either order.
    if (signal == first && (!firstAt || at - *firstAt < sameRequestWithin)) {
        return Repeat::nothingNew;
    }
    return Repeat::endAtOnce;
}

bool EndingSignals::told() {
    return firstEnding.load() != 0;
}

void EndingSignals::displayLost(const char *saying) {
    const char *none = nullptr;
    displayLoss.compare_exchange_strong(none, saying);
    noteTold(displayLostFirst);
    // Said once the loss is the program's to end on: a signal after it is the first signal.
    sayDisplayLoss();
}

void EndingSignals::endAsTold() {
    if (!told()) {
        return;
    }
    sayDisplayLoss();
    std::fflush(nullptr);
    endNowAsTold();
}

void EndingSignals::endAtOnceAsTold() {
    if (!told()) {
        return;
    }
    sayDisplayLoss();
    endNowAsTold();
}

} // namespace platform
