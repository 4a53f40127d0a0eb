// A program's window as the X server shows it, read from outside the program: a program started
// in the background, its window found by its title in the server's tree, its pixels read back
// with XGetImage, and real clicks and drags into it through xdotool. For the real-window tests
// (RealWindowChild.h), which run on a display of their own.
#pragma once

#include "platform/image/RgbaImage.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
        std::vector<char *> argv;
        for (std::string &argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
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

// A top-level window of the display in $DISPLAY, found by its title.
class XWindowOnScreen {
public:
    XWindowOnScreen() : _display(XOpenDisplay(nullptr), &XCloseDisplay) {
        // Windows come and go while the tree is searched (a program's start makes and drops
        // some): a request about one that went fails, which is no reason to end the test,
        // as Xlib's own handler would.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }

    bool connected() const { return _display != nullptr; }

    // Waits until a viewable window with the title exists; false at the deadline or when the
    // program ends first.
    bool find(const std::string &title, BackgroundProgram &program, double timeoutSeconds) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(long(timeoutSeconds * 1000));
        while (std::chrono::steady_clock::now() < deadline && program.running()) {
            if (std::optional<Window> found = search(DefaultRootWindow(_display.get()), title)) {
                _window = *found;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    Window id() const { return _window; }

    // The window's pixels as the server has them now (rows from the top, opaque).
    platform::RgbaImage capture() const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(_display.get(), _window, &attributes);
        XImage *image = XGetImage(_display.get(), _window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        platform::RgbaImage pixels;
        if (image == nullptr) {
            ADD_FAILURE() << "XGetImage failed";
            return pixels;
        }
        pixels = platform::RgbaImage(attributes.width, attributes.height);
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long value = XGetPixel(image, x, y);
                pixels.setPixel(x, y,
                                {channel(value, image->red_mask), channel(value, image->green_mask),
                                 channel(value, image->blue_mask), 255});
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // Captures until the test holds for a capture, or the deadline passes; the last capture.
    platform::RgbaImage
    waitFor(double timeoutSeconds,
            const std::function<bool(const platform::RgbaImage &)> &holds) const {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(long(timeoutSeconds * 1000));
        platform::RgbaImage shown = capture();
        while (!holds(shown) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
    static std::uint8_t channel(unsigned long value, unsigned long mask) {
        if (mask == 0) {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        const unsigned long most = mask >> shift;
        return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / most);
    }

    std::optional<Window> search(Window window, const std::string &title) const {
        char *name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(_display.get(), window, &name) != 0 && name != nullptr) {
            const bool named = title == name;
            XFree(name);
            if (named && XGetWindowAttributes(_display.get(), window, &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                return window;
            }
        }
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(_display.get(), window, &root, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        std::optional<Window> found;
        for (unsigned int child = 0; child < count && !found; ++child) {
            found = search(children[child], title);
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    static void xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), findOnPath("xdotool"));
        EXPECT_EQ(runProgram(arguments), 0) << "xdotool";
    }

    std::unique_ptr<Display, int (*)(Display *)> _display;
    Window _window = 0;
};

} // namespace testsupport
