// The instrument's own full screen in a real window that its user resizes before, during or after
// it, under a window manager (openbox on an X server of the test's own), read back through the X
// server, for both idioms. The way back from full screen lays the window out for the size it has
// then: once left, the window shows what it showed at the start at that size (its picture in
// window-sizes/), the tab bar along the bottom edge and no band below it.
//
// The user's clicks that need the program's own timing (a touch that wakes the overlay, then a
// click on the overlay before it fades) come from an input script; the script waits for a click
// of the test's own before each step, and the test resizes the window between steps.
#include "tests/app/delegate/BarGrey.h"
#include "tests/app/delegate/StillInstrumentWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace delegatetest {
namespace {

using platform::RgbaImage;
using testsupport::StartedProgram;
using testsupport::VirtualDesktop;
using namespace stillwindow;

struct WindowSize {
    int width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// One trip to full screen and back, the window resized on the way.
struct Trip {
    const char *what;
    std::optional<WindowSize> before; // a resize before entering
    std::vector<WindowSize> during;   // resizes in full screen, in turn
    std::optional<WindowSize> after;  // a resize after leaving
};

// Where the user clicks to go on: the instrument's background, in either screen and at every
// size. A plain touch there switches nothing; in full screen it wakes the overlay.
constexpr int goOnX = 160;
constexpr int goOnY = 100;

// The instrument's dark blue-grey background (and the blue needle), not the bars' neutral grey
// nor black.
bool isBackground(RgbaImage::Pixel pixel) {
    return pixel.blue > pixel.red + 10;
}

// Whether the window shows full screen at the size, the bars gone: the instrument's background
// where the status bar and the navigation bar lie outside it, and down to the bottom edge, which
// the tab bar leaves last.
bool showsFullScreen(const std::optional<RgbaImage> &image, WindowSize size) {
    if (!image || image->width() != size.width || image->height() != size.height) {
        return false;
    }
    const int middle = size.width / 2;
    return isBackground(image->pixel(middle, statusBarHeight / 2)) &&
           isBackground(image->pixel(middle, barsAbove / 2 + statusBarHeight / 2)) &&
           isBackground(image->pixel(middle, size.height - 1));
}

class InstrumentFullScreenResizeTest : public testing::Test, protected StillInstrumentWindow {
protected:
    // The script of the trips: before each, a click of the test's says the window is ready;
    // the full-screen button at the right end of the navigation bar; another click of the
    // test's once the resizes in full screen are done; a touch on the instrument, and the
    // overlay it wakes in the window's top-left corner leads back.
    std::string tripScript(const std::vector<Trip> &trips, WindowSize start) {
        std::string script;
        WindowSize size = start;
        for (const Trip &trip : trips) {
            size = trip.before.value_or(size);
            script += "wait 3600 until tap\n"
                      "tap " +
                      std::to_string(size.width - 32) +
                      " 42\n"
                      "wait 3600 until tap\n"
                      "tap " +
                      std::to_string(goOnX) + " " + std::to_string(goOnY) +
                      "\n"
                      "wait 0.1\n"
                      "tap 50 50\n";
            if (!trip.during.empty()) {
                size = trip.during.back();
            }
            size = trip.after.value_or(size);
        }
        script += "wait 3600 until tap\n";
        const std::filesystem::path file = folder.path() / "trips.script";
        std::ofstream(file) << script;
        return file.string();
    }
};

TEST_F(InstrumentFullScreenResizeTest, LeavingFullScreenLaysTheWindowOutForItsSizeThen) {
    // In turn, each from the size the one before left; the first three lost the layout once
    // (the tab bar one bar's height too high, a black band below it), the others are the ways
    // that kept it.
    const std::vector<Trip> allTrips = {
        {"shorter and back in full screen", {}, {{320, 320}, {320, 480}}, {}},
        {"wider and as high in full screen", {}, {{900, 480}}, {}},
        {"wide, lower and back in full screen", {}, {{1260, 400}, {900, 480}}, {}},
        {"a resize before entering", WindowSize{320, 480}, {}, {}},
        {"shorter in full screen", {}, {{320, 320}}, {}},
        {"a resize after leaving", {}, {}, WindowSize{320, 480}},
    };
    constexpr std::size_t padTrips = 3;
    const WindowSize start{320, 480};
    for (const char *idiom : {"phone", "pad"}) {
        SCOPED_TRACE(idiom);
        const bool pad = std::string(idiom) == "pad";
        const std::vector<Trip> trips(allTrips.begin(),
                                      pad ? allTrips.begin() + padTrips : allTrips.end());
        // The pad's background grid lies otherwise: pictures of its own.
        const std::string prefix = pad ? "pad-" : "";
        VirtualDesktop desktop(VirtualDesktop::WindowManager::openbox, "1280x1024x24");
        if (!desktop.notRunReason().empty()) {
            GTEST_SKIP() << desktop.notRunReason();
        }
        StartedProgram program(
            {INSTRUMENT_PROGRAM, "--bundle", std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
             "--source", "replay:" + stillRecording(), "--camera", "none", "--tab", "0", "--idiom",
             idiom, "--size", start.name(), "--script", tripScript(trips, start)});
        ASSERT_TRUE(program.started());
        const unsigned long window = desktop.windowOf(program.pid(), windowTitle);
        ASSERT_NE(window, 0u);
        auto resize = [&](WindowSize size) {
            desktop.xdotool("windowsize --sync " + std::to_string(window) + " " +
                            std::to_string(size.width) + " " + std::to_string(size.height));
        };
        auto goOn = [&] {
            desktop.xdotool("mousemove --window " + std::to_string(window) + " " +
                            std::to_string(goOnX) + " " + std::to_string(goOnY) + " click 1");
        };
        auto awaitFullScreen = [&](WindowSize size) {
            return testsupport::waitFor(
                [&] { return showsFullScreen(desktop.reader().pixels(window), size); }, deadline);
        };

        // Whether the window comes to show the start's picture of the size; seen: what it showed.
        auto asAtStart = [&](WindowSize at, RgbaImage &seen) {
            const std::string name = prefix + at.name() + ".png";
            seen = shownAs(desktop, window, name);
            return testsupport::matchesReference(seen, references, name);
        };

        WindowSize size = start;
        RgbaImage seen;
        ASSERT_TRUE(asAtStart(size, seen));
        const std::optional<Box> startingGlyph = tallestWhiteGlyph(seen);
        ASSERT_TRUE(startingGlyph) << "the read-out at the start";
        for (const Trip &trip : trips) {
            SCOPED_TRACE(trip.what);
            if (trip.before) {
                size = *trip.before;
                resize(size);
                ASSERT_TRUE(asAtStart(size, seen)) << "before entering";
            }
            goOn();
            ASSERT_TRUE(awaitFullScreen(size)) << "entered at " << size.name();
            for (const WindowSize during : trip.during) {
                size = during;
                resize(size);
                ASSERT_TRUE(awaitFullScreen(size)) << "in full screen at " << size.name();
            }
            goOn();
            if (trip.after) {
                ASSERT_TRUE(asAtStart(size, seen)) << "left at " << size.name();
                size = *trip.after;
                resize(size);
            }

            EXPECT_TRUE(asAtStart(size, seen)) << "as at the start at " << size.name();
            // The tab bar's top row and its last along the bottom edge, below the instrument's
            // background, at the left end where no tab's picture or title lies.
            ASSERT_EQ(seen.height(), size.height);
            const int barTop = size.height - tabBarHeight;
            EXPECT_TRUE(isBackground(seen.pixel(2, barTop - 1))) << "the instrument above the bar";
            EXPECT_TRUE(isBarGrey(seen.pixel(2, barTop))) << "the tab bar's top";
            EXPECT_TRUE(isBarGrey(seen.pixel(2, size.height - 1))) << "the tab bar to the edge";
            if (size.width == start.width && size.height == start.height) {
                const std::optional<Box> glyph = tallestWhiteGlyph(seen);
                ASSERT_TRUE(glyph) << "the read-out";
                EXPECT_EQ(glyph->top, startingGlyph->top) << "the read-out where it was";
                EXPECT_EQ(glyph->height(), startingGlyph->height()) << "and as large";
            }
        }
        goOn();
        EXPECT_EQ(program.waitForEnd(deadline), 0) << "the script's end ends the run";
    }
}

} // namespace
} // namespace delegatetest
