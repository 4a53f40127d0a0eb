// The instrument program in a real window on an X server, as a user sees it: real clicks and
// drags through xdotool, and what the window shows read back through the X server (XGetImage),
// not through the program's own capture. After a click on a tab the window shows that tab, its
// bar and its content; the manual scrolls under a drag and its status bar clock keeps going; the
// GPS distance screen shows its fields and a running stopwatch.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealWindowChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

// Xlib's macros last, after every header of the project.
#include "tests/support/XWindowOnScreen.h"

namespace delegatetest {
namespace {

using platform::RgbaImage;

// How long a change, and the program's window, are waited for: what never comes fails, what
// comes late on a busy machine (drawn in software, under a sanitizer) does not.
constexpr double showsWithin = 60;
constexpr double startsWithin = 120;

// The phone's 320 x 480 window: the status bar's clock in the middle of the top 20 rows, the
// instrument between the bars, and the tab bar in the bottom 48 with three tabs a third each.
constexpr int clockLeft = 130, clockRight = 190, clockBottom = 18;
constexpr int contentTop = 70, contentBottom = 330;
constexpr int tabBarTop = 432, tabWidth = 107;

class InstrumentWindowShowsChangesTest : public testing::Test, protected InstrumentRunFixture {
protected:
    void SetUp() override {
        if (testsupport::isRealWindowChild() && testsupport::findOnPath("xdotool").empty()) {
            GTEST_SKIP() << "no xdotool";
        }
    }

    // The tab bar shows the tab selected: in the tint, the others not.
    static bool showsTabSelected(const RgbaImage &image, int selected) {
        const auto tint = [](RgbaImage::Pixel pixel) {
            return pixel.blue > 200 && pixel.red < 130;
        };
        for (int tab = 0; tab < 3; ++tab) {
            const int tinted =
                count(image, tab * tabWidth, tabBarTop, (tab + 1) * tabWidth, 480, tint);
            if ((tab == selected) != (tinted > 20)) {
                return false;
            }
        }
        return true;
    }
    // The magnetometer's needle is blue, the acceleration's red.
    static int needlePixels(const RgbaImage &image, bool magnetometer) {
        return count(image, 0, contentTop, 320, contentBottom, [&](RgbaImage::Pixel pixel) {
            const int strong = magnetometer ? pixel.blue : pixel.red;
            const int other =
                magnetometer ? std::max(pixel.red, pixel.green) : std::max(pixel.green, pixel.blue);
            return strong > 150 && other < 90;
        });
    }
    static bool showsInstrument(const RgbaImage &image, int tab) {
        const bool magnetometer = tab == 0;
        return showsTabSelected(image, tab) && needlePixels(image, magnetometer) > 200 &&
               needlePixels(image, !magnetometer) < 20;
    }
    // The manual's title band, below the navigation bar.
    static int titleBandPixels(const RgbaImage &image) {
        return count(image, 200, 66, 316, 100, [](RgbaImage::Pixel pixel) {
            return std::abs(pixel.red - 0x20) < 12 && std::abs(pixel.green - 0x3c) < 12 &&
                   std::abs(pixel.blue - 0x64) < 12;
        });
    }
    static bool showsManualAtItsTop(const RgbaImage &image) {
        return showsTabSelected(image, 2) && titleBandPixels(image) > 116 * 34 * 0.9;
    }
    static bool sameRegion(const RgbaImage &a, const RgbaImage &b, int left, int top, int right,
                           int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const RgbaImage::Pixel p = a.pixel(x, y), q = b.pixel(x, y);
                if (p.red != q.red || p.green != q.green || p.blue != q.blue) {
                    return false;
                }
            }
        }
        return true;
    }

    std::vector<std::string> program(std::vector<std::string> more) const {
        more.insert(more.begin(), INSTRUMENT_PROGRAM);
        return more;
    }
};

// One suite a program: each runs in a child of its own on its display (RealWindowChild.h).
class InstrumentTabsInAWindowTest : public InstrumentWindowShowsChangesTest {};

TEST_F(InstrumentTabsInAWindowTest, EachTabShowsAfterItsClickAndTheManualKeepsGoing) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    testsupport::BackgroundProgram running(
        program({"--bundle", std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", "--source",
                 "simulated", "--tab", "0"}));
    testsupport::XWindowOnScreen window;
    ASSERT_TRUE(window.connected());
    ASSERT_TRUE(window.find("Zelvora", running, startsWithin)) << "the program's window";
    const auto instrument = [](int tab) {
        return [tab](const RgbaImage &image) { return showsInstrument(image, tab); };
    };
    RgbaImage shown = window.waitFor(startsWithin, instrument(0));
    ASSERT_TRUE(showsInstrument(shown, 0)) << "the magnetometer at the start";

    window.click(tabWidth + tabWidth / 2, tabBarTop + 24);
    shown = window.waitFor(showsWithin, instrument(1));
    EXPECT_TRUE(showsTabSelected(shown, 1)) << "the acceleration tab selected";
    EXPECT_GT(needlePixels(shown, false), 200) << "the acceleration's red needle";
    EXPECT_LT(needlePixels(shown, true), 20) << "no magnetometer's blue needle";

    window.click(2 * tabWidth + tabWidth / 2, tabBarTop + 24);
    shown = window.waitFor(showsWithin, showsManualAtItsTop);
    EXPECT_TRUE(showsTabSelected(shown, 2)) << "the manual's tab selected";
    EXPECT_GT(titleBandPixels(shown), 116 * 34 * 0.9) << "the manual's title band";

    // A drag up scrolls the page to its end, which takes most of its title band off the top.
    window.drag(160, 380, 160, 180);
    shown = window.waitFor(showsWithin, [](const RgbaImage &image) {
        return titleBandPixels(image) < 116 * 34 * 0.5;
    });
    EXPECT_LT(titleBandPixels(shown), 116 * 34 * 0.5) << "the page scrolled";

    // The clock shows hours and minutes: once the minute has turned, it shows the new one.
    const RgbaImage before = window.capture();
    const std::time_t minute = std::time(nullptr) / 60;
    while (std::time(nullptr) / 60 == minute) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    shown = window.waitFor(showsWithin, [&](const RgbaImage &image) {
        return !sameRegion(image, before, clockLeft, 0, clockRight, clockBottom);
    });
    EXPECT_FALSE(sameRegion(shown, before, clockLeft, 0, clockRight, clockBottom))
        << "the clock moved on over the manual";

    window.click(tabWidth / 2, tabBarTop + 24);
    shown = window.waitFor(showsWithin, instrument(0));
    EXPECT_TRUE(showsTabSelected(shown, 0)) << "back on the magnetometer's tab";
    EXPECT_GT(needlePixels(shown, true), 200) << "the magnetometer's blue needle";
    EXPECT_TRUE(running.running());
}

// The screen's rows: the fields from x = 120, 31 rows high, one every 40 from 20 down; the
// stopwatch's field is the fifth. The Start button below them on the left.
constexpr int fieldLeft = 120, fieldRight = 310, firstRowTop = 20, rowPitch = 40;
constexpr int stopwatchRow = 4;
constexpr int startX = 56, startY = 332;

class GPSScreenInAWindowTest : public InstrumentWindowShowsChangesTest {
protected:
    static constexpr int rowTop(int row) { return firstRowTop + row * rowPitch; }
    // A field shows its text: dark text on the field's white. A window not drawn yet is black
    // all over, which the dark pixels alone would take for text in every field.
    static bool fieldShowsText(const RgbaImage &image, int row) {
        const int left = fieldLeft + 2, top = rowTop(row) + 2, right = fieldRight - 2,
                  bottom = rowTop(row) + 29;
        const int text = count(image, left, top, right, bottom, [](RgbaImage::Pixel pixel) {
            return std::max({pixel.red, pixel.green, pixel.blue}) < 120;
        });
        const int white = count(image, left, top, right, bottom, [](RgbaImage::Pixel pixel) {
            return std::min({pixel.red, pixel.green, pixel.blue}) > 230;
        });
        return text >= 15 && white > (right - left) * (bottom - top) / 2;
    }
    // The position, accuracy and altitude, which arrive from the simulated receiver.
    static bool fieldsFilled(const RgbaImage &image) {
        return fieldShowsText(image, 0) && fieldShowsText(image, 1) && fieldShowsText(image, 2);
    }
    static bool sameStopwatch(const RgbaImage &a, const RgbaImage &b) {
        constexpr int top = rowTop(stopwatchRow);
        return sameRegion(a, b, fieldLeft, top, fieldRight, top + 31);
    }

    // Starts the GPS screen over the simulated receiver and finds its window.
    void openScreen() {
        screen.emplace(program({"--gps-distance", "--source", "simulated"}));
        ASSERT_TRUE(window.connected());
        ASSERT_TRUE(window.find("GPS distance", *screen, startsWithin)) << "the program's window";
    }

    std::optional<testsupport::BackgroundProgram> screen;
    testsupport::XWindowOnScreen window;
};

TEST_F(GPSScreenInAWindowTest, ShowsItsFieldsAndARunningStopwatch) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(openScreen());
    testsupport::BackgroundProgram &running = *screen;
    RgbaImage shown = window.waitFor(startsWithin, fieldsFilled);
    EXPECT_TRUE(fieldsFilled(shown)) << "position, accuracy and altitude";

    // The stopwatch's field changes after Start, and again a moment later: it runs.
    const auto changedFrom = [](const RgbaImage &earlier) {
        return [&earlier](const RgbaImage &image) { return !sameStopwatch(image, earlier); };
    };
    const RgbaImage stopped = window.capture();
    EXPECT_TRUE(fieldShowsText(stopped, stopwatchRow)) << "the stopwatch before Start";
    window.click(startX, startY);
    const RgbaImage started = window.waitFor(showsWithin, changedFrom(stopped));
    EXPECT_FALSE(sameStopwatch(started, stopped)) << "the stopwatch after Start";
    const RgbaImage later = window.waitFor(showsWithin, changedFrom(started));
    EXPECT_FALSE(sameStopwatch(later, started)) << "the stopwatch runs on";
    EXPECT_TRUE(running.running());
}

// A click that comes as the window appears, in one batch with the window's focus, is a touch
// like any other. A slow start (the sanitized builds' is one) reads both together.
class GPSScreenClickWithTheFocusTest : public GPSScreenInAWindowTest {};

TEST_F(GPSScreenClickWithTheFocusTest, AClickAsTheWindowAppearsStartsTheStopwatch) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(openScreen());
    testsupport::BackgroundProgram &running = *screen;
    window.click(startX, startY);
    const RgbaImage drawn = window.waitFor(startsWithin, fieldsFilled);
    ASSERT_TRUE(fieldsFilled(drawn)) << "position, accuracy and altitude";
    const RgbaImage later = window.waitFor(
        showsWithin, [&drawn](const RgbaImage &image) { return !sameStopwatch(image, drawn); });
    EXPECT_FALSE(sameStopwatch(later, drawn)) << "the stopwatch runs";
    EXPECT_TRUE(running.running());
}

} // namespace
} // namespace delegatetest
