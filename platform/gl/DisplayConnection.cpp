// The display's connection watched: its descriptor for the run loops, a thread that sees the
// server hang up, and Xlib's handlers for the loss, which end the program through
// EndingSignals rather than with exit().
//
// Xlib calls the I/O error handler (one for the process) on the thread whose call found the
// connection broken, and then the connection's exit handler, exit(1) unless one was set. Here
// the exit handler of the watched display returns: Xlib marks the connection broken and every
// later call on it returns without a word to the server, so that the main thread winds down
// through calls that no longer reach it. The run loops' wake-ups never talk to the display
// (see RunLoop), so the thread that finds the loss in a call is the main thread; should
// another thread ever find it on a connection that is not watched (SDL keeps one to itself),
// that thread waits for the end rather than let Xlib end the process under the main thread.
//
// A write into the connection after the server went away raises SIGPIPE; that one tells
// nothing new and is passed over.
//
// Mesa's software renderer presents a frame over the same connection (through XCB) and, on a
// connection already broken, may loop for ever cutting the picture into requests of no size.
// So no frame is presented once the server has hung up, which is looked at just before each
// one; and a thread of its own waits for the hang-up, so that the program is told to end (and
// ends within the wind-down's grace) even when its main thread met the loss inside the driver.
#include "platform/gl/DisplayConnection.h"

#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

// Xlib's headers (through SDL's) define macros such as None, Bool and Status: last, and this
// file is kept out of unity builds. Xlib's own header for extensions shows the output buffer.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlibint.h>

namespace platform {
namespace {

// The display the windows are on (SDL opens one connection for them), and its descriptor.
std::atomic<Display *> watched{nullptr};
std::atomic<int> watchedDescriptor{-1};
std::atomic<bool> lost{false};

// From any thread, as often as it is found.
void lose(Display *display) {
    if (lost.exchange(true)) {
        return;
    }
    // Its descriptor would wake the loops for ever: the server's end stays readable.
    RunLoop::waitOnDisplay(RunLoop::noDisplay);
    EndingSignals::displayLost(std::string(program_invocation_short_name) +
                               ": lost the connection to the display " + DisplayString(display));
}

bool hungUp(int descriptor) {
    pollfd connection{descriptor, POLLRDHUP, 0};
    return ::poll(&connection, 1, 0) == 1 &&
           (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void waitForHangUp(Display *display, int descriptor) {
    // Signals go to the other threads (under ThreadSanitizer a handler would wait for this
    // thread's next intercepted call).
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pollfd connection{descriptor, POLLRDHUP, 0};
    for (;;) {
        if (::poll(&connection, 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            lose(display);
        }
        // Closed, or lost: nothing more to wait for.
        return;
    }
}

// The connection's exit handler: Xlib's call that found the loss returns, and so do the later
// ones. Xlib closes its output buffer while XCB holds the socket (for the OpenGL driver) and
// opens it again when it takes the socket back, which a broken connection never lets it do:
// its next request would find no room and write through a null pointer. The buffer is opened
// again here; what goes into it is dropped, as everything sent on a broken connection is.
void carryOnWithoutTheDisplay(Display *display, void *) {
    if (display->bufmax == display->buffer) {
        display->bufmax = display->buffer + BUFSIZE;
    }
}

// What SIGPIPE did before the display was watched (by default, end the program).
struct sigaction formerBrokenPipe {};

// A write into the display's connection after the server went away raises SIGPIPE, which
// would end the program before it found the loss. That one is passed over (the write fails,
// and so the loss is found); any other does what it did before. Async-signal-safe.
void onBrokenPipe(int signal) {
    const int savedErrno = errno;
    if (hungUp(watchedDescriptor.load())) {
        errno = savedErrno;
        return;
    }
    if (formerBrokenPipe.sa_handler != SIG_DFL && formerBrokenPipe.sa_handler != SIG_IGN) {
        formerBrokenPipe.sa_handler(signal);
    } else if (formerBrokenPipe.sa_handler == SIG_DFL) {
        ::sigaction(SIGPIPE, &formerBrokenPipe, nullptr);
        // Delivered as the handler returns, with the default action.
        ::raise(SIGPIPE);
    }
    errno = savedErrno;
}

int onDisplayLost(Display *display) {
    lose(display);
    if (display == watched.load()) {
        return 0;
    }
    // Returning would let Xlib call exit().
    if (RunLoop::isMainThread()) {
        EndingSignals::endAsTold();
    }
    for (;;) {
        ::pause();
    }
}

} // namespace

void DisplayConnection::watch(SDL_Window *window) {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string_view(driver) == "offscreen") {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        RunLoop::waitOnDisplay(RunLoop::pollDisplay);
        return;
    }
    Display *display = info.info.x11.display;
    static std::once_flag watching;
    std::call_once(watching, [display] {
        XSetIOErrorHandler(&onDisplayLost);
        XSetIOErrorExitHandler(display, &carryOnWithoutTheDisplay, nullptr);
        watchedDescriptor = ConnectionNumber(display);
        watched = display;
        struct sigaction brokenPipe {};
        brokenPipe.sa_handler = &onBrokenPipe;
        sigemptyset(&brokenPipe.sa_mask);
        brokenPipe.sa_flags = SA_RESTART;
        ::sigaction(SIGPIPE, nullptr, &formerBrokenPipe);
        if (formerBrokenPipe.sa_handler != SIG_IGN) {
            ::sigaction(SIGPIPE, &brokenPipe, nullptr);
        }
        // Lives as long as the process, as the connection does.
        std::thread(waitForHangUp, display, ConnectionNumber(display)).detach();
    });
    if (display == watched.load() && !lost.load()) {
        RunLoop::waitOnDisplay(ConnectionNumber(display));
    }
}

bool DisplayConnection::stillThere() {
    Display *display = watched.load();
    if (display == nullptr) {
        return true;
    }
    if (!lost.load() && hungUp(watchedDescriptor.load())) {
        lose(display);
    }
    return !lost.load();
}

} // namespace platform
