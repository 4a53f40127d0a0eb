// `instrument --gps-distance` in a real window on an X server, read back through the X server: a
// user who makes the window as small as it goes still sees the whole screen, the Start, Stop and
// Test buttons with the lines under them, instead of a strip of the buttons' tops.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/XWindowPixels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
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
    const std::string ready = (folder.path() / "ready").string();
    const std::string pidFile = (folder.path() / "pid").string();
    const std::string command =
        testsupport::shellQuoted(INSTRUMENT_PROGRAM) +
        " --gps-distance --source simulated --seconds 60 & program=$!; echo $program > " +
        testsupport::shellQuoted(pidFile) +
        "; window=; until [ -n \"$window\" ] || ! kill -0 $program 2>/dev/null; do "
        "window=$(xdotool search --sync --onlyvisible --pid $program --name '^GPS distance$' "
        "2>/dev/null | head -1); done; echo $window > " +
        testsupport::shellQuoted(ready) + "; wait $program";

    // Blue of a button (Stop is dimmed while the stopwatch is idle, and still blue).
    const auto buttonBlue = [](platform::RgbaImage::Pixel pixel) {
        return pixel.blue > pixel.red + 60 && pixel.blue > pixel.green + 30;
    };
    bool whole = false;
    bool stopped = false; // the program was told to end: its window goes
    std::optional<testsupport::XWindowPlace> place;
    testsupport::XDisplayReader reader;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::chrono::steady_clock::time_point lastDrag;
    const int status = testsupport::runProgram({"/bin/sh", "-c", command}, [&] {
        // A look a frame or so after the last: the program draws in software too.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        unsigned long window = 0;
        if (stopped || !(std::ifstream(ready) >> window)) {
            return;
        }
        if (!deadline) {
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        }
        place = reader.place(window);
        // The user drags the window down to 320 x 320 points (no window manager holds it); a
        // drag while the program still sets its window up may be undone by it: again then.
        if (place && place->height >= 480 &&
            std::chrono::steady_clock::now() - lastDrag > std::chrono::seconds(2)) {
            lastDrag = std::chrono::steady_clock::now();
            testsupport::runProgram({testsupport::findOnPath("xdotool"), "windowsize",
                                     std::to_string(window), "320", "320"});
            return;
        }
        const std::optional<platform::RgbaImage> pixels = reader.pixels(window);
        // Resized, and the buttons shown down to their lower edge.
        whole = place && pixels && place->height < 480 && pixels->height() >= screenBottom;
        for (const int x : buttonCentres) {
            whole = whole && buttonBlue(pixels->pixel(x, buttonsTop + 2)) &&
                    buttonBlue(pixels->pixel(x, buttonsBottom - 3));
        }
        if (whole || std::chrono::steady_clock::now() > *deadline) {
            pid_t pid = 0;
            if (std::ifstream(pidFile) >> pid) {
                kill(pid, SIGTERM);
            }
            stopped = true;
        }
    });
    // Ended by the signal it was told to end by, as a program ends by it.
    EXPECT_EQ(status, 128 + SIGTERM);
    ASSERT_TRUE(place);
    EXPECT_TRUE(whole) << "the window is " << place->width << " x " << place->height;
    EXPECT_EQ(place->width, 320);
    EXPECT_EQ(place->height, screenBottom);
}

} // namespace
} // namespace delegatetest
