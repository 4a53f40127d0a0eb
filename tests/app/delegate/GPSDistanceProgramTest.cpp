// `instrument --gps-distance` as a user runs it, headless: over the simulated device the screen it
// writes names what each field's numbers are, the unit on a grey line of its own under each
// caption, and the captions keep to their column beside the fields; over a GPS daemon that
// cannot be reached it says so.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/LoopbackPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace delegatetest {
namespace {

// The seven rows of the screen: 31 points high, one every 40 from 20 down; the captions on the
// left, the fields from x = 120 on.
constexpr int rows = 7;
constexpr int firstRowTop = 20;
constexpr int rowPitch = 40;
constexpr int fieldLeft = 120;

class GPSDistanceProgramTest : public testing::Test, protected InstrumentRunFixture {};

TEST_F(GPSDistanceProgramTest, EveryCaptionCarriesItsUnitBesideItsField) {
    const std::filesystem::path output = folder.path() / "gps-distance.png";
    ASSERT_EQ(
        testsupport::runProgram({INSTRUMENT_PROGRAM, "--gps-distance", "--headless", "--source",
                                 "simulated", "--seconds", "0.5", "--output", output.string()}),
        0);
    const platform::RgbaImage screen = picture(output);
    ASSERT_EQ(screen.width(), 320);
    // The unit's grey, and any text (black or grey) against the light background.
    const auto grey = [](platform::RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) < 200 &&
               std::min({pixel.red, pixel.green, pixel.blue}) > 60;
    };
    const auto text = [](platform::RgbaImage::Pixel pixel) {
        return std::max({pixel.red, pixel.green, pixel.blue}) < 200;
    };
    for (int row = 0; row < rows; ++row) {
        const int top = firstRowTop + row * rowPitch;
        // The unit's line lies below the caption's lowest descender.
        EXPECT_GT(count(screen, 10, top + 25, 108, top + 30, grey), 5)
            << "row " << row << ": the unit";
        EXPECT_EQ(count(screen, fieldLeft - 4, top, fieldLeft, top + 31, text), 0)
            << "row " << row << ": the captions end before the field";
    }
}

// A GPS daemon that cannot be reached (a port bound but never listening refuses every try): the
// screen says so under its buttons, in red, and the log says it once, though the source tries
// again every second of the run. The log goes to stderr on a terminal: the run gets one.
TEST_F(GPSDistanceProgramTest, AnUnreachableDaemonIsSaidOnceOnScreenAndInTheLog) {
    const std::string script = testsupport::findOnPath("script");
    if (script.empty()) {
        GTEST_SKIP() << "NOT RUN: no script(1) to give the run a terminal";
    }
    testsupport::BoundLoopbackSocket refusing;
    const std::string daemon = "127.0.0.1:" + std::to_string(refusing.port());
    const std::filesystem::path output = folder.path() / "gps-distance.png";
    const std::filesystem::path typescript = folder.path() / "terminal.txt";
    ASSERT_EQ(testsupport::runProgram({script, "-qec",
                                       testsupport::shellQuoted(INSTRUMENT_PROGRAM) +
                                           " --gps-distance --headless --seconds 3.5 --source "
                                           "gpsd:" +
                                           daemon + " --output " +
                                           testsupport::shellQuoted(output.string()),
                                       typescript.string()}),
              0);
    std::ifstream terminal(typescript);
    const std::string said((std::istreambuf_iterator<char>(terminal)),
                           std::istreambuf_iterator<char>());
    const std::string reason = "cannot reach gpsd at " + daemon;
    std::size_t times = 0;
    for (std::size_t at = said.find(reason); at != std::string::npos;
         at = said.find(reason, at + 1)) {
        ++times;
    }
    EXPECT_EQ(times, 1u) << said;

    const platform::RgbaImage screen = picture(output);
    // The red text under the buttons (which end at y = 354), across most of the width.
    const auto red = [](platform::RgbaImage::Pixel pixel) {
        return pixel.red > 120 && pixel.green < 100 && pixel.blue < 100;
    };
    const int bottomOfButtons = firstRowTop + rows * rowPitch + 10 + 44;
    EXPECT_GT(count(screen, 10, bottomOfButtons, 310, bottomOfButtons + 64, red), 50);
    EXPECT_GT(count(screen, 200, bottomOfButtons, 310, bottomOfButtons + 64, red), 5)
        << "the sentence runs across the screen";
}

} // namespace
} // namespace delegatetest
