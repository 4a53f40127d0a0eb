// The instrument program's window as a desktop user shapes it, on a 1280 x 1024 X server, read
// back through the X server from outside the program: a window made wide keeps the interface
// upright with the tab bar along the bottom; the device's orientation at start turns it; a pad's
// window, and a phone's at two or three pixels a point on a short screen, lie wholly on the
// screen (under a window manager's decoration too), painted to their last pixel; and a window
// cannot be made smaller than its interface.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/support/XWindowLookup.h"
#include "tests/support/XWindowPixels.h"

#include "app/launch/ShellSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace delegatetest {
namespace {

using platform::RgbaImage;
using testsupport::XWindowPlace;

// The tint of the selected tab; the tab bar is the only tinted thing near the window's edges.
bool isTint(RgbaImage::Pixel pixel) {
    return pixel.blue > 200 && pixel.red < 130;
}

enum class Edge { bottom, left, top, right };

// The tint in the strip of a tab bar's depth along the edge.
int tintAlong(const RgbaImage &image, Edge edge) {
    constexpr int depth = 49;
    const int w = image.width();
    const int h = image.height();
    int found = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inStrip =
                (edge == Edge::bottom && y >= h - depth) || (edge == Edge::top && y < depth) ||
                (edge == Edge::left && x < depth) || (edge == Edge::right && x >= w - depth);
            found += inStrip && isTint(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return found;
}

class InstrumentWindowShapeTest : public testing::Test, protected InstrumentRunFixture {
protected:
    // What the run showed once `done` held for the window's place and pixels, or the last seen.
    struct Seen {
        bool done = false;
        std::optional<XWindowPlace> place;
        RgbaImage pixels;
    };

    // Runs the magnetometer product with the arguments (the orientation lock off unless
    // lockDefault), under openbox when windowManager, does the shell's steps on its window
    // ($window in them) once it shows, then watches it through the X server until `done` holds
    // (at most 60 s from then, the sanitizer builds being slow) and ends it.
    Seen watch(const std::vector<std::string> &more, const std::string &steps,
               const std::function<bool(const XWindowPlace &, const RgbaImage &)> &done,
               bool windowManager = false, bool lockDefault = false) {
        const std::filesystem::path defaults = folder.path() / "config/org.example.zelvora";
        std::filesystem::remove_all(folder.path() / "config");
        std::filesystem::create_directories(defaults);
        if (!lockDefault) {
            std::ofstream(defaults / "UserDefaults.plist")
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>"
                << ShellDefaultsKeys::orientationLock << "</key><false/></dict></plist>\n";
        }
        testsupport::XDisplayReader reader;
        Seen seen;
        if (!reader.isOpen()) {
            ADD_FAILURE() << "no connection to the X server to watch the window through";
            return seen;
        }
        // As on a user's desktop, the window manager runs before the program starts.
        std::optional<testsupport::StartedProgram> manager;
        if (windowManager) {
            manager.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, true);
            if (!testsupport::waitFor([&] { return reader.windowManagerRuns(); },
                                      std::chrono::seconds(120)) ||
                !reader.windowManagerShowsAWindowWithin(std::chrono::seconds(120))) {
                ADD_FAILURE() << "openbox did not take over the display and show a window "
                                 "within two minutes";
                return seen;
            }
        }
        testsupport::StartedProgram program(windowRunArguments(more));
        if (const std::optional<unsigned long> window =
                testsupport::waitForWindow(program.pid(), "Zelvora", std::chrono::seconds(120))) {
            EXPECT_EQ(testsupport::runProgram(
                          {"/bin/sh", "-c", "window=" + std::to_string(*window) + "; " + steps}),
                      0)
                << steps;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!seen.done && std::chrono::steady_clock::now() < deadline) {
                // Each look a frame or so after the last: reading a whole window from the X
                // server is work that the program under test, drawing in software, needs too.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                seen.place = reader.place(*window);
                if (std::optional<RgbaImage> pixels = reader.pixels(*window)) {
                    seen.pixels = std::move(*pixels);
                }
                seen.done = seen.place && done(*seen.place, seen.pixels);
            }
        }
        // Ended by the signal it was told to end by, as a program ends by it.
        kill(program.pid(), SIGTERM);
        EXPECT_EQ(program.waitForEnd(std::chrono::seconds(60)), 128 + SIGTERM);
        // The window manager has gone when the run ends, so that the next case's window is not
        // taken over by one on its way out.
        if (manager) {
            kill(manager->pid(), SIGTERM);
            EXPECT_TRUE(manager->waitForEnd(std::chrono::seconds(60))) << "openbox did not end";
        }
        return seen;
    }

    bool skipWithoutXdotool() {
        if (testsupport::findOnPath("xdotool").empty()) {
            std::cout << "NOT RUN: no xdotool\n";
            return true;
        }
        return false;
    }
};

TEST_F(InstrumentWindowShapeTest, TheWindowsShapeLaysOutAndTheDeviceTurns) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay("1280x1024x24");
        return;
    }
    if (skipWithoutXdotool()) {
        GTEST_SKIP() << "no xdotool";
    }
    const struct {
        const char *what;
        std::vector<std::string> options;
        std::string steps;
        Edge tabBar;
    } cases[] = {
        // Made wide by the user, the interface stays upright: with the lock in its default state,
        // and with the device held upright by the option.
        {"a window made wide",
         {},
         "xdotool windowmove $window 0 0 windowsize $window 1000 700",
         Edge::bottom},
        {"a window made wide, the device upright",
         {"--device-orientation", "1"},
         "xdotool windowmove $window 0 0 windowsize $window 1000 700",
         Edge::bottom},
        {"started upside down", {"--device-orientation", "2"}, "", Edge::top},
        {"started landscape left", {"--device-orientation", "3"}, "", Edge::left},
        {"started landscape right", {"--device-orientation", "4"}, "", Edge::right},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const Seen seen = watch(
            testCase.options, testCase.steps,
            [&](const XWindowPlace &, const RgbaImage &pixels) {
                return tintAlong(pixels, testCase.tabBar) > 20;
            },
            false, testCase.options.empty());
        EXPECT_TRUE(seen.done) << "the tab bar along the expected edge; tint along the bottom, "
                                  "left, top and right: "
                               << tintAlong(seen.pixels, Edge::bottom) << ", "
                               << tintAlong(seen.pixels, Edge::left) << ", "
                               << tintAlong(seen.pixels, Edge::top) << ", "
                               << tintAlong(seen.pixels, Edge::right);
        ASSERT_TRUE(seen.place);
        // Nothing of the tab bar at the opposite edge (the strips along the sides meet it in
        // the corners).
        const auto opposite = static_cast<Edge>((static_cast<int>(testCase.tabBar) + 2) % 4);
        EXPECT_EQ(tintAlong(seen.pixels, opposite), 0);
    }
}

// With a window manager's title bar a pad's 1024 points do not fit a 1024-pixel screen: the
// window is shown smaller as a whole, wholly on the screen, its tab bar at its bottom. A user's
// resize to 100 x 100 is held at the smallest size the interface is laid out in.
TEST_F(InstrumentWindowShapeTest, TheWindowFitsTheScreenAndKeepsItsMinimumSize) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay("1280x1024x24");
        return;
    }
    if (skipWithoutXdotool()) {
        GTEST_SKIP() << "no xdotool";
    }
    const bool windowManager = !testsupport::findOnPath("openbox").empty();
    if (!windowManager) {
        std::cout << "NOT RUN (pad window): no window manager (openbox) to decorate the window\n";
    } else {
        const Seen pad = watch(
            {"--idiom", "pad"}, "",
            [](const XWindowPlace &place, const RgbaImage &pixels) {
                return place.height < 1024 && tintAlong(pixels, Edge::bottom) > 20;
            },
            true);
        ASSERT_TRUE(pad.place);
        EXPECT_TRUE(pad.done);
        EXPECT_GE(pad.place->x, 0);
        EXPECT_GE(pad.place->y, 0);
        EXPECT_LE(pad.place->x + pad.place->width, pad.place->screenWidth);
        EXPECT_LE(pad.place->y + pad.place->height, pad.place->screenHeight);
        // Scaled as a whole: the pad's shape kept.
        EXPECT_NEAR(double(pad.place->width) / pad.place->height, 768.0 / 1024, 0.01);
    }

    const Seen small = watch({}, "xdotool windowsize $window 100 100",
                             [](const XWindowPlace &place, const RgbaImage &pixels) {
                                 return place.width == 320 && place.height == 320 &&
                                        tintAlong(pixels, Edge::bottom) > 20;
                             });
    ASSERT_TRUE(small.place);
    EXPECT_TRUE(small.done) << small.place->width << "x" << small.place->height;
    // The tab bar lies below the navigation bar (the bars take 20 + 44 points from the top).
    EXPECT_EQ(count(small.pixels, 0, 0, 320, 64, isTint), 0);
}

// At two pixels a point the phone's 320 x 480 points, and the 320 points the window may not be
// made smaller than, are more than a short screen's height, and so are they at three on a
// 1920 x 1080 screen under a title bar: the window is shown smaller as a whole, wholly on the
// screen, its tab bar at its bottom, every pixel of it painted up to its last column (which a
// scale of no whole number left black); bare, and under a window manager's title bar.
TEST_F(InstrumentWindowShapeTest, ShownSmallerTheWindowFitsAShortScreenWholeAndPaintsIt) {
    if (skipWithoutXdotool()) {
        GTEST_SKIP() << "no xdotool";
    }
    const bool openbox = !testsupport::findOnPath("openbox").empty();
    const struct {
        const char *screen;
        const char *scale;
        bool windowManager;
    } cases[] = {
        {"1024x380", "2", false}, {"1024x400", "2", true},  {"1024x500", "2", false},
        {"1024x500", "2", true},  {"1920x1080", "3", true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(std::string(testCase.screen) + " at " + testCase.scale + " pixels a point" +
                     (testCase.windowManager ? ", under openbox" : ""));
        if (testCase.windowManager && !openbox) {
            std::cout << "NOT RUN (under a window manager): no openbox\n";
            continue;
        }
        // A server of the case's own, sized as the case asks.
        testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none,
                                            std::string(testCase.screen) + "x24");
        if (!desktop.notRunReason().empty()) {
            GTEST_SKIP() << "NOT RUN: " << desktop.notRunReason();
        }
        const auto whollyOnScreen = [](const XWindowPlace &place) {
            return place.x >= 0 && place.y >= 0 && place.x + place.width <= place.screenWidth &&
                   place.y + place.height <= place.screenHeight;
        };
        const Seen seen = watch(
            {"--scale", testCase.scale}, "",
            [&](const XWindowPlace &place, const RgbaImage &pixels) {
                return whollyOnScreen(place) && tintAlong(pixels, Edge::bottom) > 20;
            },
            testCase.windowManager);
        ASSERT_TRUE(seen.place);
        EXPECT_TRUE(seen.done) << "the window at " << seen.place->x << "," << seen.place->y << ", "
                               << seen.place->width << "x" << seen.place->height
                               << "; tint along its bottom: "
                               << tintAlong(seen.pixels, Edge::bottom);
        // Smaller as a whole: the interface's shape kept (to the pixel that the smallest size,
        // rounded up, may add to its width).
        EXPECT_NEAR(seen.place->width, seen.place->height * 320.0 / 480, 1.5);
        // Black only where the interface is black (the status bar), as in the column before it;
        // the frame's black where nothing was painted fills a whole column.
        const int width = seen.pixels.width(), height = seen.pixels.height();
        const auto black = [](RgbaImage::Pixel pixel) {
            return pixel.red + pixel.green + pixel.blue < 8;
        };
        const int blackInTheLast = count(seen.pixels, width - 1, 0, width, height, black);
        const int blackInTheOneBefore = count(seen.pixels, width - 2, 0, width - 1, height, black);
        EXPECT_LE(blackInTheLast, blackInTheOneBefore + 2)
            << "of " << height << " pixels in the last column of " << width;
        EXPECT_LT(blackInTheOneBefore, height / 4);
    }
}

} // namespace
} // namespace delegatetest
