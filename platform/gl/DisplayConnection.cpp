// The display's connection watched: the program's own connection, opened before SDL's, and
// SDL's for the windows, their descriptors for the run loops, a thread for each that sees the
// server hang up, and Xlib's handlers for the loss, which end the program through EndingSignals
// rather than with exit().
//
// Xlib calls the I/O error handler (one for the process) on the thread whose call found the
// connection broken, and then the connection's exit handler, exit(1) unless one was set. Here
// the exit handler of the watched display returns: Xlib marks the connection broken and every
// later call on it returns without a word to the server, so that the main thread winds down
// through calls that no longer reach it; but not from within SDL's handlers of the display's
// events, which use the empty answers of a broken connection unchecked: a loss the main thread
// meets there ends the program where it is, and once the loss is known no more of the
// display's events are taken in. The run loops' wake-ups never talk to the display
// (see RunLoop), so the thread that finds the loss in a call is the main thread; should
// another thread ever find it on a connection that is not watched (SDL keeps one to itself),
// that thread waits for the end rather than let Xlib end the process under the main thread.
// The handler is in place before SDL opens its connection (open), and while the first window
// is being made a loss the main thread finds ends the program there: SDL then waits in Xlib
// for the window to map, which on a broken connection Xlib would go on doing for ever.
//
// A write into the connection after the server went away raises SIGPIPE; that one tells
// nothing new and is passed over.
//
// Another client of the display may destroy the program's window while the display stays (a
// user's `xdotool windowclose`): that is the window closed, and the program ends as when its
// window is closed, at once. The program's own connection hears of it (it asks the server for
// the destruction of each window of the program's, WatchedWindows), and the main loop is given
// the quit that a close gives it. The server refuses what the libraries ask about a window gone
// (BadWindow, BadDrawable), and Xlib's own handler of a refused request would print its message
// and exit(1). The program's handler (SDL's passes the refusals it does not expect on to it)
// takes a refusal that comes once the display has hung up for the loss it is; one that names a
// window of the program's asks the server, over the program's own connection, whether the window
// is still there, and one for a window gone is that window's close (a display that goes away
// takes its windows with it only as it closes their connections); any other is logged and the
// program carries on, as the libraries check what their requests answer. No refusal holds the
// program up to wait for the display to go.
//
// Mesa's software renderer presents a frame over the same connection (through XCB) and, on a
// connection already broken, may loop for ever cutting the picture into requests of no size.
// So no frame is presented once the server has hung up, which is looked at just before each
// one; and a thread of its own waits for the hang-up, so that the program is told to end (and
// ends within the wind-down's grace) even when its main thread met the loss inside the driver.
//
// The program's own connection is opened with XCB, which says why a display cannot be opened
// (Xlib only answers that it cannot). It asks only about the program's windows; its thread reads
// what the server sends it, hears of a window's destruction and drops the rest (a changed
// keyboard mapping, which every client is sent, the windows' moves and sizes).
#include "platform/gl/DisplayConnection.h"

#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadStart.h"
#include "platform/gl/WatchedWindows.h"
#include "platform/log/SystemLog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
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
#include <xcb/xcb.h>

namespace platform {
namespace {

// The program's own connection (open), for the life of the process, and its descriptor.
std::atomic<xcb_connection_t *> ownConnection{nullptr};
std::atomic<int> ownDescriptor{-1};
// The display the windows are on (SDL opens one connection for them), and its descriptor.
std::atomic<Display *> watched{nullptr};
std::atomic<int> watchedDescriptor{-1};
std::atomic<bool> lost{false};
// Set once EndingSignals has been told of the loss, and so has said it.
std::atomic<bool> lossPassedOn{false};
std::atomic<bool> startingUp{false};
// The display's name as DISPLAY gives it (or Xlib, for a window SDL chose to put there), and
// what the program says of its loss, made with it: the loss may be met in a crash's signal
// handler, where nothing can be made. Written on the main thread before any thread that reads
// them is made.
std::string displayName;
char lossSaying[512];

void setDisplayName(const std::string &name) {
    displayName = name;
    std::snprintf(lossSaying, sizeof lossSaying, "%s: lost the connection to the display %s",
                  program_invocation_short_name, displayName.c_str());
}

bool named(const char *value) {
    return value != nullptr && value[0] != '\0';
}

// From any thread, as often as it is found; async-signal-safe.
void lose() {
    if (lost.exchange(true)) {
        return;
    }
    // Its descriptor would wake the loops for ever (the server's end stays readable), and
    // SDL's handlers of what it sent would ask the lost server for more.
    RunLoop::waitOnDisplay(RunLoop::lostDisplay);
    EndingSignals::displayLost(lossSaying);
    lossPassedOn = true;
}

// Whichever thread found the loss first says it: this one waits until it is said.
// Async-signal-safe.
void loseAndWaitForTheSaying() {
    lose();
    while (!lossPassedOn.load()) {
        const timespec moment{0, 1'000'000};
        ::nanosleep(&moment, nullptr);
    }
}

// A window of the program's destroyed by another client while the display stays: the
// program ends as when its window is closed, and is told so as a close tells it, by the quit on
// the main loop. Once for the window; from any thread.
void closedFromOutside(std::uint32_t window) {
    if (!WatchedWindows::markDestroyedFromOutside(window)) {
        return;
    }
    systemLog(LogLevel::info,
              "another client of the display %s destroyed the window; ending as when it is "
              "closed",
              displayName.c_str());
    // While its window is being made the program has done nothing it would keep, and SDL may
    // be waiting in Xlib for the window to show, which a window gone never does: the program
    // ends here, as a close at that moment would end it, unless a signal told it to end before.
    if (startingUp.load() && !EndingSignals::told()) {
        std::_Exit(0);
    }
    const auto pushQuit = [] {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    };
    // Without a main loop yet, the loop made later takes the quit from SDL's queue.
    if (!RunLoop::postToMain(pushQuit)) {
        pushQuit();
    }
}

// What the server sent the program's own connection: a window's destruction is heard, the rest
// dropped.
void takeIn(xcb_generic_event_t *event) {
    constexpr std::uint8_t sentByAClient = 0x80;
    if ((event->response_type & ~sentByAClient) == XCB_DESTROY_NOTIFY) {
        closedFromOutside(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
    }
    std::free(event);
}

// After a round trip on the main thread, which may have read events that the connection's
// thread, sleeping until the connection has more to read, would not look for.
void takeInWhatWasRead(xcb_connection_t *connection) {
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(connection)) {
        takeIn(event);
    }
}

// What the server says of a window over the program's own connection: whether it is still
// there, or nothing when the connection is broken. A round trip: the server has done by then
// whatever it did before (a refused request names a window gone by its time).
std::optional<bool> stillThere(xcb_connection_t *connection, std::uint32_t window) {
    xcb_generic_error_t *error = nullptr;
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &error);
    const bool gone = error != nullptr && error->error_code == XCB_WINDOW;
    const bool answered = reply != nullptr || error != nullptr;
    std::free(reply);
    std::free(error);
    takeInWhatWasRead(connection);
    if (!answered || xcb_connection_has_error(connection) != 0) {
        return std::nullopt;
    }
    return !gone;
}

// Has the server tell the program's own connection when the window is destroyed (its structure
// events); a window gone already is closed from outside now.
void hearDestructionOf(xcb_connection_t *connection, std::uint32_t window) {
    WatchedWindows::add(window);
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_generic_error_t *error = xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events));
    const bool gone = error != nullptr && error->error_code == XCB_WINDOW;
    std::free(error);
    takeInWhatWasRead(connection);
    if (gone) {
        closedFromOutside(window);
    }
}

constexpr short hangUps = POLLRDHUP | POLLHUP | POLLERR;
// What a connection's thread is for, should the system refuse it.
constexpr std::string_view watchingThread = "the display's watching thread";

// Waits for the server to hang up the connection. The events of the program's own connection
// (ownEvents) are read and dropped on the way; SDL reads those of its own.
void waitForHangUp(int descriptor, xcb_connection_t *ownEvents) {
    // Signals go to the other threads (under ThreadSanitizer a handler would wait for this
    // thread's next intercepted call).
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pollfd connection{descriptor, static_cast<short>(POLLRDHUP | (ownEvents ? POLLIN : 0)), 0};
    for (;;) {
        if (::poll(&connection, 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((connection.revents & hangUps) != 0) {
            lose();
            return;
        }
        if (ownEvents == nullptr) {
            // Closed: nothing more to wait for.
            return;
        }
        while (xcb_generic_event_t *event = xcb_poll_for_event(ownEvents)) {
            takeIn(event);
        }
        if (xcb_connection_has_error(ownEvents) != 0) {
            lose();
            return;
        }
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
    if (DisplayConnection::hungUpWithin(0)) {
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

// SDL's handlers of the display's events use what the server answers unchecked: one that
// meets the loss between two of its requests would carry on with an empty answer (a null
// keyboard map, after a focus change) and crash. The main thread that meets it there ends the
// program where it is, as while the first window is being made.
bool mainThreadCannotCarryOn() {
    return RunLoop::isMainThread() && (startingUp.load() || RunLoop::takingDisplayEvents());
}

int onDisplayLost(Display *display) {
    const bool cannotCarryOn = mainThreadCannotCarryOn();
    if (display == watched.load() && !cannotCarryOn) {
        lose();
        return 0;
    }
    // Returning would let Xlib call exit().
    if (RunLoop::isMainThread()) {
        DisplayConnection::endNow();
    }
    lose();
    for (;;) {
        ::pause();
    }
}

// What the display says of a refusal, in Xlib's words ("BadWindow (invalid Window parameter)
// in X_GetProperty"), from Xlib's own tables, without a word to the server. Xlib names the core
// requests; an extension's are given by their numbers.
std::string refusalText(Display *display, const XErrorEvent &error) {
    char reason[256] = "";
    XGetErrorText(display, error.error_code, reason, sizeof reason);
    const std::string major = std::to_string(error.request_code);
    constexpr int firstExtensionRequest = 128;
    if (error.request_code >= firstExtensionRequest) {
        return std::string(reason) + " in request " + major + "." +
               std::to_string(error.minor_code);
    }
    char request[256] = "";
    XGetErrorDatabaseText(display, "XRequest", major.c_str(), major.c_str(), request,
                          sizeof request);
    return std::string(reason) + " in " + request;
}

// The display gone: ends the program there when the main thread cannot carry on.
int refusedAsTheDisplayWent() {
    if (mainThreadCannotCarryOn()) {
        DisplayConnection::endNow();
    }
    lose();
    return 0;
}

int onRequestRefused(Display *display, XErrorEvent *error) {
    if (DisplayConnection::hungUpWithin(0)) {
        return refusedAsTheDisplayWent();
    }
    const auto window = static_cast<std::uint32_t>(error->resourceid);
    switch (WatchedWindows::stateOf(window)) {
    case WatchedWindows::State::destroyedFromOutside:
        // What the libraries still ask of the window closed, until the program has ended.
        return 0;
    case WatchedWindows::State::showing:
        if (xcb_connection_t *own = ownConnection.load()) {
            const std::optional<bool> there = stillThere(own, window);
            if (!there) {
                return refusedAsTheDisplayWent();
            }
            if (!*there) {
                closedFromOutside(window);
                return 0;
            }
        }
        break;
    case WatchedWindows::State::notTheProgramsWindow:
        break;
    }
    systemLog(LogLevel::error, "the display %s refused a request: %s", displayName.c_str(),
              refusalText(display, *error).c_str());
    return 0;
}

// Xlib's handlers for the loss and for refused requests, and the one for SIGPIPE, once, before
// the first connection.
void catchTheLoss() {
    static std::once_flag catching;
    std::call_once(catching, [] {
        // Said without a name should the loss come before the display has one.
        if (lossSaying[0] == '\0') {
            setDisplayName(displayName);
        }
        XSetIOErrorHandler(&onDisplayLost);
        XSetErrorHandler(&onRequestRefused);
        struct sigaction brokenPipe {};
        brokenPipe.sa_handler = &onBrokenPipe;
        sigemptyset(&brokenPipe.sa_mask);
        brokenPipe.sa_flags = SA_RESTART;
        ::sigaction(SIGPIPE, nullptr, &formerBrokenPipe);
        if (formerBrokenPipe.sa_handler != SIG_IGN) {
            ::sigaction(SIGPIPE, &brokenPipe, nullptr);
        }
    });
}

// Why XCB could not open the display, errno being what its connect left.
std::string whyNotOpened(int error, int cause) {
    switch (error) {
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the display has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return std::strerror(ENOMEM);
    default:
        // The server's own reason for refusing a client, if it gave one, XCB has written on
        // standard error already.
        return cause != 0 ? std::strerror(cause) : "the connection failed";
    }
}

// XCB connects and then writes its first words to the server, which may hang up in between:
// a server that ends resets the connections it has not taken yet. That write would raise
// SIGPIPE and end the program before it knew of any display, saying nothing. The signal is held
// back on this thread meanwhile: the write fails, XCB says the connection failed (the display
// cannot be opened), and the signal it raised is taken back.
xcb_connection_t *connectWithoutBrokenPipe() {
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t former;
    ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &former);
    sigset_t pendingBefore;
    ::sigpending(&pendingBefore);
    errno = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const int cause = errno;
    sigset_t pending;
    ::sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&pendingBefore, SIGPIPE) == 0) {
        const timespec none{0, 0};
        ::sigtimedwait(&brokenPipe, nullptr, &none);
    }
    ::pthread_sigmask(SIG_SETMASK, &former, nullptr);
    errno = cause;
    return connection;
}

Outcome<void> openOnce() {
    const char *display = std::getenv("DISPLAY");
    if (named(display)) {
        setDisplayName(display);
    }
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (!named(display) || named(std::getenv("WAYLAND_DISPLAY")) ||
        (named(driver) && std::string_view(driver) != "x11")) {
        // SDL may still choose an X display.
        catchTheLoss();
        return {};
    }
    xcb_connection_t *connection = connectWithoutBrokenPipe();
    const int cause = errno;
    if (const int error = xcb_connection_has_error(connection); error != 0) {
        xcb_disconnect(connection);
        return Failure{"cannot open the display " + displayName + ": " +
                       whyNotOpened(error, cause)};
    }
    catchTheLoss();
    ownConnection = connection;
    ownDescriptor = xcb_get_file_descriptor(connection);
    // Lives as long as the process, as the connection does. Without it a loss met inside Xlib
    // or the driver would hold the program for ever.
    startThreadOrEnd(watchingThread, [descriptor = ownDescriptor.load(), connection] {
        waitForHangUp(descriptor, connection);
    }).detach();
    return {};
}

} // namespace

Outcome<void> DisplayConnection::open() {
    static const Outcome<void> outcome = openOnce();
    return outcome;
}

bool DisplayConnection::opened() {
    return ownDescriptor.load() >= 0;
}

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
        catchTheLoss();
        XSetIOErrorExitHandler(display, &carryOnWithoutTheDisplay, nullptr);
        if (displayName.empty()) {
            setDisplayName(DisplayString(display));
        }
        watchedDescriptor = ConnectionNumber(display);
        watched = display;
        // Lives as long as the process, as the connection does.
        startThreadOrEnd(watchingThread, [descriptor = ConnectionNumber(display)] {
            waitForHangUp(descriptor, nullptr);
        }).detach();
    });
    if (display == watched.load() && !lost.load()) {
        RunLoop::waitOnDisplay(ConnectionNumber(display));
        // The program's own connection is to the display DISPLAY names, which SDL opened too.
        if (xcb_connection_t *own = ownConnection.load()) {
            hearDestructionOf(own, static_cast<std::uint32_t>(info.info.x11.window));
        }
    }
}

bool DisplayConnection::forget(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    const auto id = static_cast<std::uint32_t>(info.info.x11.window);
    // Kept as gone, so that what the libraries still ask of it is known for what it is.
    if (WatchedWindows::stateOf(id) == WatchedWindows::State::destroyedFromOutside) {
        return false;
    }
    WatchedWindows::forget(id);
    return true;
}

bool DisplayConnection::stillThere() {
    if (!lost.load() && hungUpWithin(0)) {
        lose();
    }
    return !lost.load();
}

void DisplayConnection::setStartingUp(bool starting) {
    startingUp = starting;
}

bool DisplayConnection::hungUpWithin(int milliseconds) {
    if (lost.load()) {
        return true;
    }
    pollfd connections[2];
    nfds_t count = 0;
    for (const int descriptor : {ownDescriptor.load(), watchedDescriptor.load()}) {
        if (descriptor >= 0) {
            connections[count++] = pollfd{descriptor, POLLRDHUP, 0};
        }
    }
    if (count == 0) {
        return false;
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long deadline = now.tv_sec * 1000LL + now.tv_nsec / 1'000'000 + milliseconds;
    for (;;) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left = deadline - (now.tv_sec * 1000LL + now.tv_nsec / 1'000'000);
        const int ready = ::poll(connections, count, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR && left > 0) {
            continue;
        }
        for (nfds_t index = 0; ready > 0 && index < count; ++index) {
            if ((connections[index].revents & hangUps) != 0) {
                return true;
            }
        }
        return false;
    }
}

void DisplayConnection::endNow() {
    loseAndWaitForTheSaying();
    EndingSignals::endAsTold();
    // Told by now, so that endAsTold did not return.
    std::_Exit(1);
}

void DisplayConnection::endNowInACrash() {
    loseAndWaitForTheSaying();
    EndingSignals::endAtOnceAsTold();
    std::_Exit(1);
}

} // namespace platform
