// The instrument-frame program in a real window on an X server: its frame loop runs for a few
// seconds on the simulated device, and a scripted click on the mode button changes the
// instrument's mode for the run, leaving the product's settings as they were; a window that the
// X server resizes while it runs lays the instrument out
// again at the new size.
#include "platform/image/PngFile.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XWindowLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace {

const std::string uprightRecording =
    (std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/tools/instrument_frame/upright.rec")
        .string();

// Where the magnetic field's blue needle covers a frame: its pixel count and bounding box.
struct Needle {
    int pixels = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Needle needleIn(const platform::RgbaImage &picture) {
    Needle needle;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const auto pixel = picture.pixel(x, y);
            if (pixel.blue > 2 * std::max(pixel.red, pixel.green)) {
                ++needle.pixels;
                needle.left = std::min(needle.left, x);
                needle.right = std::max(needle.right, x);
                needle.top = std::min(needle.top, y);
                needle.bottom = std::max(needle.bottom, y);
            }
        }
    }
    return needle;
}

// The top of the instrument, which fills the window's width at 364 / 320 of it, centred.
double instrumentTop(int width, int height) {
    return (height - width * 1.1375) / 2;
}

// In the parent process: runs the test's suite again on a display and gives nothing, so that the
// test ends there. On the display: xdotool's path, or nothing when it is missing (the test is
// then skipped).
std::string xdotoolOnDisplay() {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return {};
    }
    std::string xdotool = testsupport::findOnPath("xdotool");
    if (xdotool.empty()) {
        [] { GTEST_SKIP() << "no xdotool"; }();
    }
    return xdotool;
}

// The program's window once its frame loop runs (it says "running"; the loop's first turn has
// drawn a frame), or nothing, the test failed saying what did not come.
std::optional<unsigned long> windowOnceRunning(testsupport::ForegroundProgram &program) {
    if (!program.waitUntil([&] { return program.output().find("running\n") != std::string::npos; },
                           std::chrono::seconds(60))) {
        ADD_FAILURE() << "the frame loop did not start within 60 s";
        return std::nullopt;
    }
    return testsupport::waitForWindow(program.pid(), "instrument", std::chrono::seconds(120));
}

TEST(InstrumentFrameWindowTest, AClickOnTheModeButtonChangesTheModeForTheRun) {
    const std::string xdotool = xdotoolOnDisplay();
    if (xdotool.empty()) {
        return;
    }
    testsupport::TemporaryConfigHome preferences;
    testsupport::TemporaryFolder output;
    // A 320 x 480 window: the instrument, 320 x 364, is centred (58 pixels from the top); the
    // mode button's middle lies at (0.78, 0.83) of it.
    // The click comes once the frame loop runs. The program then ends when its window is
    // closed, not at a time of its own that a slow run could reach before the click: the close
    // reaches it after the click, and its end waits for nothing else. A termination signal
    // would not do: a program told by one is ended after its grace of two seconds, and a
    // sanitized build at half a loaded core spends more than that winding down, before it has
    // printed the mode. Its --seconds only bounds a run that is never closed.
    testsupport::ForegroundProgram program(
        {INSTRUMENT_FRAME_PROGRAM, "--size", "320x480", "--seconds", "120"},
        output.path() / "errors.txt");
    const std::optional<unsigned long> window = windowOnceRunning(program);
    ASSERT_TRUE(window);
    EXPECT_EQ(testsupport::runProgram({xdotool, "mousemove", "--window", std::to_string(*window),
                                       "250", "360", "click", "1"}),
              0);
    ASSERT_TRUE(testsupport::askToClose(*window));
    const std::optional<int> status = program.waitForEnd(std::chrono::seconds(120));
    ASSERT_TRUE(status) << "the program did not end within 120 s of its window's close";
    ASSERT_EQ(testsupport::exitCodeOf(*status), 0) << program.output();
    // The magnetometer starts in its absolute mode showing the field strength; the button moves
    // it on to the relative mode, and the field-strength sub-mode stays.
    EXPECT_EQ(program.output(), "running\nmode 1 sub-mode 0\n");
    // The product had no settings, and has none after the run.
    EXPECT_TRUE(std::filesystem::is_empty(preferences.path()));
}

// The recording played in a 320 x 480 window that the X server halves soon after it comes
// up: the frame at 8 s, or the first one after it at the halved size however late the resize
// comes, long after the recording has ended and the needle has come to rest, shows the
// instrument as a headless run at 320 x 480 shows it at 4 s, at half the size from the
// instrument's top-left corner, where the layout puts it in the smaller window. The program ends
// once it has written the frame; --seconds only bounds a run that never sees the resize.
TEST(InstrumentFrameResizeTest, AResizedWindowLaysTheInstrumentOutAgain) {
    const std::string xdotool = xdotoolOnDisplay();
    if (xdotool.empty()) {
        return;
    }
    testsupport::TemporaryConfigHome preferences;
    testsupport::TemporaryFolder output;
    const std::string full = (output.path() / "full").string();
    ASSERT_EQ(
        testsupport::runProgram({INSTRUMENT_FRAME_PROGRAM, "--headless", "--size", "320x480",
                                 "--replay", uprightRecording, "--frames", "4", "--output", full}),
        0);
    const std::string resized = (output.path() / "resized").string();
    testsupport::ForegroundProgram program(
        {INSTRUMENT_FRAME_PROGRAM, "--size", "320x480", "--replay", uprightRecording, "--frames",
         "8", "--frames-at-size", "160x240", "--seconds", "120", "--output", resized},
        output.path() / "errors.txt");
    const std::optional<unsigned long> window = windowOnceRunning(program);
    ASSERT_TRUE(window);
    EXPECT_EQ(
        testsupport::runProgram({xdotool, "windowsize", std::to_string(*window), "160", "240"}), 0);
    const std::optional<int> status = program.waitForEnd(std::chrono::seconds(180));
    ASSERT_TRUE(status);
    ASSERT_EQ(testsupport::exitCodeOf(*status), 0);

    auto before = platform::PngFile::read(full + "-1.png");
    ASSERT_TRUE(before) << before.error();
    auto after = platform::PngFile::read(resized + "-1.png");
    ASSERT_TRUE(after) << after.error();
    ASSERT_EQ(after.value().width(), 160);
    ASSERT_EQ(after.value().height(), 240);
    const Needle large = needleIn(before.value());
    const Needle small = needleIn(after.value());
    ASSERT_GT(large.pixels, 1000);
    const double topBefore = instrumentTop(320, 480), topAfter = instrumentTop(160, 240);
    const struct {
        const char *edge;
        int measured;
        double expected;
    } edges[] = {
        {"left", small.left, large.left / 2.0},
        {"right", small.right, large.right / 2.0},
        {"top", small.top, topAfter + (large.top - topBefore) / 2},
        {"bottom", small.bottom, topAfter + (large.bottom - topBefore) / 2},
    };
    for (const auto &edge : edges) {
        EXPECT_NEAR(edge.measured, edge.expected, 3) << edge.edge;
    }
    // A quarter of the area, give or take the edges the rasteriser rounds either way.
    EXPECT_NEAR(small.pixels, large.pixels / 4.0, large.pixels / 4.0 * 0.15);
}

} // namespace
