// A virtual X server of a test's own, for what a desktop does to the program's windows:
// minimising, restoring, mapping and focus. Xvfb picks a free display number itself (so that
// parallel tests never share one), and, when asked, openbox manages the windows on it; both
// stop when the object goes. Programs started while the object lives see it as $DISPLAY (unless
// it is only named, so that several desktops can start at once on threads of the test), and
// reader() reads windows back from the server, as the user sees them.
//
// When Xvfb, openbox or xdotool is missing, notRunReason() says so, for the test to skip with. A
// server or window manager that does not come up fails the test, saying what it came to
// (notRunReason then says that too, so that the test goes no further).
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XWindowPixels.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Waits until the condition holds, looking again every 50 ms, for at most the deadline; whether
// it held.
inline bool waitFor(const std::function<bool()> &condition, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A program started in the background, in a process group of its own; killed with the group
// when the object goes while it still runs, and at once should the test's process die first (so
// that no X server or program outlives a crashed test).
class StartedProgram {
public:
    explicit StartedProgram(std::vector<std::string> arguments, bool quiet = false) {
        const std::string path =
            arguments[0].find('/') == std::string::npos ? findOnPath(arguments[0]) : arguments[0];
        std::vector<char *> argv = argumentPointers(arguments);
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid == 0) {
            // Only calls that are safe between fork and exec in a process with threads.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(127);
            }
            setpgid(0, 0);
            if (quiet) {
                const int nothing = open("/dev/null", O_WRONLY);
                dup2(nothing, STDOUT_FILENO);
                dup2(nothing, STDERR_FILENO);
            }
            execv(path.c_str(), argv.data());
            _exit(127);
        }
    }
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;
    ~StartedProgram() {
        if (_pid > 0 && !_status) {
            kill(-_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return _pid; }
    bool started() const { return _pid > 0; }
    // Whether it still runs (an ended one is reaped here).
    bool running() {
        if (_pid <= 0 || _status) {
            return false;
        }
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _status = exitCodeOf(status);
            return false;
        }
        return true;
    }
    // Sends it the signal while it runs.
    void signal(int number) {
        if (running()) {
            kill(_pid, number);
        }
    }
    // Its exit code (128 + the signal that ended it) once it ended within the deadline.
    // lastSeenRunning, when given, becomes the last moment it was seen still running, if it was
    // seen so: it ended after that moment.
    std::optional<int>
    waitForEnd(std::chrono::seconds deadline,
               std::chrono::steady_clock::time_point *lastSeenRunning = nullptr) {
        // Readable once it has ended.
        const int ended = _pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, _pid, 0)) : -1;
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            const auto looked = std::chrono::steady_clock::now();
            if (!running()) {
                break;
            }
            if (lastSeenRunning != nullptr) {
                *lastSeenRunning = looked;
            }
            if (looked > end) {
                break;
            }
            pollfd watch{ended, POLLIN, 0};
            poll(&watch, 1, 50);
        }
        if (ended >= 0) {
            close(ended);
        }
        return _status;
    }

private:
    pid_t _pid = -1;
    std::optional<int> _status;
};

class VirtualDesktop {
public:
    enum class WindowManager { none, openbox };
    // Whether the desktop is the test's DISPLAY while it lives, or only named by display() for
    // the test to give the programs it starts there (the environment is left alone).
    enum class Environment { setsDisplay, namedOnly };

    explicit VirtualDesktop(WindowManager manager, const std::string &screen = "1024x768x24",
                            Environment environment = Environment::setsDisplay) {
        for (const char *tool :
             {"Xvfb", "xdotool", manager == WindowManager::openbox ? "openbox" : "Xvfb"}) {
            if (findOnPath(tool).empty()) {
                _notRunReason = std::string("no ") + tool + " (Debian's xvfb, xdotool, openbox)";
                return;
            }
        }
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            fail("no pipe for Xvfb's display number");
            return;
        }
        // Without -noreset the server resets as its last client leaves, and a SIGTERM that
        // comes during the reset is lost: endServer() would leave it running.
        _server = std::make_unique<StartedProgram>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-noreset",
                                     "-screen", "0", screen, "-nolisten", "tcp"},
            true);
        close(pipeEnds[1]);
        // Xvfb writes the number once it takes connections.
        std::string number;
        pollfd readable{pipeEnds[0], POLLIN, 0};
        char character = 0;
        while (poll(&readable, 1, int(comingUp.count() * 1000)) == 1 &&
               read(pipeEnds[0], &character, 1) == 1 && character != '\n') {
            number += character;
        }
        close(pipeEnds[0]);
        if (number.empty()) {
            fail(_server->running()
                     ? "Xvfb gave no display number within " + std::to_string(comingUp.count()) +
                           " s"
                     : "Xvfb ended before it took connections (status " +
                           std::to_string(_server->waitForEnd({}).value_or(-1)) + ")");
            return;
        }
        _display = ":" + number;
        if (environment == Environment::setsDisplay) {
            _environment.set("DISPLAY", _display.c_str());
        }
        _reader = std::make_unique<XDisplayReader>(_display.c_str());
        if (!_reader->isOpen()) {
            fail("no connection to Xvfb on " + _display);
            return;
        }
        if (manager == WindowManager::openbox) {
            _manager = std::make_unique<StartedProgram>(
                std::vector<std::string>{"env", "DISPLAY=" + _display, "openbox"}, true);
            if (!waitFor([this] { return _reader->windowManagerRuns() || !_manager->running(); },
                         comingUp) ||
                !_reader->windowManagerRuns()) {
                fail(_manager->running()
                         ? "openbox did not take over " + _display + " within " +
                               std::to_string(comingUp.count()) + " s"
                         : "openbox ended (status " +
                               std::to_string(_manager->waitForEnd({}).value_or(-1)) +
                               ") without taking over " + _display);
            } else if (!_reader->windowManagerShowsAWindowWithin(comingUp)) {
                fail("openbox took over " + _display + " but showed no window within " +
                     std::to_string(comingUp.count()) + " s");
            }
        }
    }
    VirtualDesktop(const VirtualDesktop &) = delete;
    VirtualDesktop &operator=(const VirtualDesktop &) = delete;
    ~VirtualDesktop() { _reader.reset(); }

    // Empty when the desktop runs.
    const std::string &notRunReason() const { return _notRunReason; }
    const std::string &display() const { return _display; }

    // xdotool's output for the arguments (words for the shell), on this display.
    std::string xdotool(const std::string &arguments) const {
        return commandOutput("xdotool " + arguments);
    }
    // The program's window of that title (any title when empty) once it is on screen; 0, the
    // test failed saying what it saw, when the program ended first or none came within the
    // deadline.
    unsigned long windowOf(pid_t pid, const std::string &title,
                           std::chrono::seconds deadline = std::chrono::seconds(120)) const {
        return waitForWindowOf(*_reader, pid, title, deadline).value_or(0);
    }
    // The X server's answers about windows: place, pixels, focus (until the server ends).
    const XDisplayReader &reader() const { return *_reader; }

    // Ends the X server as a session's end does (SIGTERM), and waits for its end: the programs
    // on it lose their display. The test's own connection is closed first (Xlib would end the
    // test on its loss). The last moment the server was seen running: the programs lost it
    // after that moment (a busy machine may take a while to end it), so that what they do
    // after the loss is timed from there.
    std::chrono::steady_clock::time_point endServer() {
        _manager.reset();
        _reader.reset();
        auto lastSeenRunning = std::chrono::steady_clock::now();
        if (_server) {
            _server->signal(SIGTERM);
            // Ended all the same should it not heed the signal: the tests ask for its end.
            if (!_server->waitForEnd(std::chrono::seconds(30), &lastSeenRunning)) {
                _server->signal(SIGKILL);
                _server->waitForEnd(std::chrono::seconds(30), &lastSeenRunning);
            }
        }
        return lastSeenRunning;
    }

private:
    // Long enough for Xvfb and openbox to come up on a busy machine.
    static constexpr std::chrono::seconds comingUp{120};

    void fail(const std::string &reason) {
        _notRunReason = reason;
        ADD_FAILURE() << reason;
    }

    std::string _notRunReason;
    std::string _display;
    std::unique_ptr<StartedProgram> _server;
    ScopedEnvironment _environment;
    std::unique_ptr<XDisplayReader> _reader;
    std::unique_ptr<StartedProgram> _manager;
};

} // namespace testsupport
