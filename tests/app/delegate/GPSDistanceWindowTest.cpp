// `instrument --gps-distance` in a real window on an X server, read back through the X server: a
// user who makes the window as small as it goes still sees the whole screen, the Start, Stop and
// Test buttons with the lines under them, instead of a strip of the buttons' tops.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/support/XWindowLookup.h"
#include "tests/support/XWindowPixels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

namespace delegatetest {
namespace {

// The buttons: 93 points wide, every 103 from x = 10, 44 high from y = 310; under them the
// screen says why no readings come, in lines down to y = 418.
constexpr int buttonsTop = 310;
constexpr int buttonsBottom = 354;
constexpr int screenBottom = 418;
constexpr int buttonCentres[] = {56, 159, 262};

class GPSDistanceWindowTest : public testing::Test, protected InstrumentRunFixture {};

TEST_F(GPSDistanceWindowTest, AWindowMadeAsSmallAsItGoesShowsTheWholeScreen) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay("800x600x24");
        return;
    }
    if (testsupport::findOnPath("xdotool").empty()) {
        GTEST_SKIP() << "NOT RUN: no xdotool";
    }
    // The program ends when told; --seconds only bounds a run that never hears it.
    testsupport::StartedProgram program(
        {INSTRUMENT_PROGRAM, "--gps-distance", "--source", "simulated", "--seconds", "3600"});
    testsupport::XDisplayReader reader;
    const std::optional<unsigned long> window =
        testsupport::waitForWindow(program.pid(), "GPS distance", std::chrono::seconds(120));

    // Blue of a button (Stop is dimmed while the stopwatch is idle, and still blue).
    const auto buttonBlue = [](platform::RgbaImage::Pixel pixel) {
        return pixel.blue > pixel.red + 60 && pixel.blue > pixel.green + 30;
    };
    bool whole = false;
    std::optional<testsupport::XWindowPlace> place;
    if (window) {
        // The user drags the window down to 320 x 320 points (no window manager holds it).
        EXPECT_EQ(testsupport::runProgram({testsupport::findOnPath("xdotool"), "windowsize",
                                           std::to_string(*window), "320", "320"}),
                  0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!whole && std::chrono::steady_clock::now() < deadline) {
            // A look a frame or so after the last: the program draws in software too.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            place = reader.place(*window);
            const std::optional<platform::RgbaImage> pixels = reader.pixels(*window);
            // Resized, and the buttons shown down to their lower edge.
            whole = place && pixels && place->height < 480 && pixels->height() >= screenBottom;
            for (const int x : buttonCentres) {
                whole = whole && buttonBlue(pixels->pixel(x, buttonsTop + 2)) &&
                        buttonBlue(pixels->pixel(x, buttonsBottom - 3));
            }
        }
    }
    kill(program.pid(), SIGTERM);
    // Ended by the signal it was told to end by, as a program ends by it.
    EXPECT_EQ(program.waitForEnd(std::chrono::seconds(60)), 128 + SIGTERM);
    ASSERT_TRUE(place);
    EXPECT_TRUE(whole) << "the window is " << place->width << " x " << place->height;
    EXPECT_EQ(place->width, 320);
    EXPECT_EQ(place->height, screenBottom);
}

} // namespace
} // namespace delegatetest
