// The frames of the instrument program's window as the X server takes them in, watched from
// outside the program on an X server of the test's own: an idle instrument window draws no more
// frames than the display refreshes, and a pad's window, which a window manager shows smaller
// than asked for, shows its very first frames laid out for the size it has.
#include "tests/app/delegate/BarGrey.h"
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/support/XWindowFrames.h"

#include "platform/ui/FramePacer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace delegatetest {
namespace {

using namespace std::chrono_literals;
using platform::RgbaImage;
using testsupport::ShownFrame;
using testsupport::StartedProgram;
using testsupport::VirtualDesktop;
using testsupport::XWindowFrames;

// The magnetometer product's window title.
constexpr const char *productWindow = "Zelvora";
// Long enough for a start of the program on a busy machine drawing in software under a
// sanitizer.
constexpr auto startDeadline = 120s;

class InstrumentWindowFramesTest : public testing::Test, protected InstrumentRunFixture {
protected:
    // Ends the program as a user's desktop would, and sees it end by that signal.
    static void end(StartedProgram &program) {
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForEnd(60s), 128 + SIGTERM);
    }
};

TEST_F(InstrumentWindowFramesTest, AnIdleInstrumentWindowDrawsNoMoreFramesThanTheDisplayRefreshes) {
    const VirtualDesktop desktop(VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        std::cout << "NOT RUN: " << desktop.notRunReason() << "\n";
        GTEST_SKIP() << desktop.notRunReason();
    }
    XWindowFrames frames;
    ASSERT_EQ(frames.notWatchingReason(), "");
    // The software renderer finishes each frame on the program's own thread, inside the present,
    // so that a present takes a good part of a refresh on any machine, as a slow copy to the X
    // server does: a present that returns so, without having waited for the refresh, must not
    // let the next frame begin at once.
    const testsupport::ScopedEnvironment renderer{{"LP_NUM_THREADS", "0"}};
    StartedProgram program(windowRunArguments({"--tab", "0"}));
    std::optional<ShownFrame> frame = frames.nextFrame(program.pid(), productWindow, startDeadline);
    ASSERT_TRUE(frame) << "the window showed no frame";
    // The count begins a second into the frames, past the start's own work, and takes the
    // server's times of the frames, whatever the test's own process is kept waiting for.
    constexpr int seconds = 4;
    const unsigned long countFrom = frame->serverTime + 1000;
    const unsigned long countUntil = countFrom + seconds * 1000;
    int counted = 0;
    while ((frame = frames.nextFrame(program.pid(), productWindow, 60s)) &&
           frame->serverTime < countUntil) {
        counted += frame->serverTime >= countFrom ? 1 : 0;
    }
    EXPECT_TRUE(frame) << "the frames stopped after " << counted;
    // Xvfb gives its screen no refresh rate, so the program takes the rate it takes for an
    // unknown one. Frames begun on its grid in the seconds are at most one more than the rate
    // allows; a few more may reach the server in the seconds for having been held up on the
    // way, never a stream of them.
    const double rate = platform::ui::FramePacer::fallbackRate;
    EXPECT_LE(counted, rate * seconds + 4)
        << double(counted) / seconds << " frames a second at a refresh rate of " << rate;
    EXPECT_GT(counted, 0);
    end(program);
}

// The share of the row's pixels that are of the bars' grey.
double barGreyShare(const RgbaImage &image, int row) {
    int grey = 0;
    for (int x = 0; x < image.width(); ++x) {
        grey += isBarGrey(image.pixel(x, row)) ? 1 : 0;
    }
    return double(grey) / image.width();
}

// 768 x 1024 points and a window manager's title bar do not fit a 1024-pixel screen: the window
// is shown smaller as a whole once it has been mapped. Its first frame, and those after it, lay
// the interface out for the size it then has: the navigation bar right under the status bar at
// the top, the tab bar's top edge its height above the bottom, neither shifted nor cut off.
TEST_F(InstrumentWindowFramesTest, APadsFirstFramesAreLaidOutForTheSizeItsWindowHas) {
    constexpr int starts = 3;
    constexpr int framesLooked = 3;
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const VirtualDesktop desktop(VirtualDesktop::WindowManager::openbox, "1280x1024x24");
        if (!desktop.notRunReason().empty()) {
            std::cout << "NOT RUN: " << desktop.notRunReason() << "\n";
            GTEST_SKIP() << desktop.notRunReason();
        }
        XWindowFrames frames;
        ASSERT_EQ(frames.notWatchingReason(), "");
        StartedProgram program(windowRunArguments({"--tab", "0", "--idiom", "pad"}));
        for (int shown = 1; shown <= framesLooked; ++shown) {
            SCOPED_TRACE("frame " + std::to_string(shown));
            const std::optional<ShownFrame> frame =
                frames.nextFrame(program.pid(), productWindow, startDeadline, true);
            ASSERT_TRUE(frame);
            const RgbaImage &pixels = frame->pixels;
            ASSERT_GT(pixels.width(), 0) << "the window could not be read";
            ASSERT_LT(pixels.height(), 1024) << "the window was not made smaller";
            // The pad's 768 points across the window's width.
            const double scale = pixels.width() / 768.0;
            const int statusBarBottom =
                static_cast<int>(std::lround(platform::ui::StatusBar::height * scale));
            const int tabBarTop =
                pixels.height() -
                static_cast<int>(std::lround(platform::ui::TabBarController::barHeight * scale));
            EXPECT_LT(barGreyShare(pixels, statusBarBottom - 3), 0.2) << "the status bar";
            EXPECT_GT(barGreyShare(pixels, statusBarBottom + 2), 0.8)
                << "the navigation bar right under the status bar";
            EXPECT_LT(barGreyShare(pixels, tabBarTop - 3), 0.2) << "the instrument";
            EXPECT_GT(barGreyShare(pixels, tabBarTop + 2), 0.8) << "the tab bar's top edge";
        }
        end(program);
    }
}

} // namespace
} // namespace delegatetest
