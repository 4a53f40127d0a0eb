// A program's window as the X server shows it, read from outside the program: a program started
// in the background, its window found by its title in the server's tree, its pixels read back
// with XGetImage, and real clicks and drags into it through xdotool. For the real-window tests
// (RealWindowChild.h), which run on a display of their own.
#pragma once

#include "platform/image/RgbaImage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/XWindowPixels.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace testsupport {

// A program running in the background until the object goes, which ends it (SIGTERM, then
// SIGKILL after a grace time).
class BackgroundProgram {
public:
    explicit BackgroundProgram(std::vector<std::string> arguments) {
        std::vector<char *> argv = argumentPointers(arguments);
        const int spawned = posix_spawn(&_pid, argv[0], nullptr, nullptr, argv.data(), environ);
        if (spawned != 0) {
            ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
            _pid = 0;
        }
    }
    BackgroundProgram(const BackgroundProgram &) = delete;
    BackgroundProgram &operator=(const BackgroundProgram &) = delete;
    ~BackgroundProgram() {
        if (_pid == 0 || !running()) {
            return;
        }
        kill(_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (running()) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return _pid; }
    // False once the program has ended (it is then reaped).
    bool running() {
        if (_pid == 0 || _ended) {
            return false;
        }
        _ended = waitpid(_pid, nullptr, WNOHANG) == _pid;
        return !_ended;
    }

private:
    pid_t _pid = 0;
    bool _ended = false;
};

// A window of the display in $DISPLAY, found by its title.
class XWindowOnScreen {
public:
    bool connected() const { return _reader.isOpen(); }

    // Waits until a viewable window with the title that the program made exists; false, the
    // test failed saying what it saw, at the deadline or when the program ends first.
    bool find(const std::string &title, const BackgroundProgram &program, double timeoutSeconds) {
        const std::optional<unsigned long> found = waitForWindowOf(
            _reader, program.pid(), title, std::chrono::seconds(long(timeoutSeconds)));
        _window = found.value_or(0);
        return found.has_value();
    }

    // The window's pixels as the server has them now (an empty picture, with a failure, when
    // they cannot be read).
    platform::RgbaImage capture() const {
        std::optional<platform::RgbaImage> pixels = _reader.pixels(_window);
        if (!pixels) {
            ADD_FAILURE() << "the window's pixels cannot be read";
            return {};
        }
        return std::move(*pixels);
    }

    // Captures until the test holds for a capture, or the deadline passes; the last capture.
    // The captures are spaced, so that reading whole windows leaves the program its processor.
    platform::RgbaImage
    waitFor(double timeoutSeconds,
            const std::function<bool(const platform::RgbaImage &)> &holds) const {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(long(timeoutSeconds * 1000));
        platform::RgbaImage shown = capture();
        while (!holds(shown) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            shown = capture();
        }
        return shown;
    }

    // A real click of the first button at a window point.
    void click(int x, int y) const {
        xdotool({"mousemove", "--window", std::to_string(_window), std::to_string(x),
                 std::to_string(y), "click", "1"});
    }
    // A real drag with the first button held, in steps, between two window points.
    void drag(int fromX, int fromY, int toX, int toY) const {
        const std::string window = std::to_string(_window);
        std::vector<std::string> steps{
            "mousemove",           "--window",  window, std::to_string(fromX),
            std::to_string(fromY), "mousedown", "1"};
        constexpr int count = 8;
        for (int step = 1; step <= count; ++step) {
            const std::vector<std::string> move{
                "mousemove", "--window", window,
                std::to_string(fromX + (toX - fromX) * step / count),
                std::to_string(fromY + (toY - fromY) * step / count)};
            steps.insert(steps.end(), move.begin(), move.end());
        }
        steps.insert(steps.end(), {"mouseup", "1"});
        xdotool(steps);
    }

private:
    static void xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), findOnPath("xdotool"));
        EXPECT_EQ(runProgram(arguments), 0) << "xdotool";
    }

    XDisplayReader _reader;
    unsigned long _window = 0;
};

} // namespace testsupport
