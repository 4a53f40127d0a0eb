// The magnetometer on a phone turned on its side (a 480 x 320 window): the last frame of a
// headless run is compared with its reference, and its controls are measured where the numbers
// put them and held against the same controls of the upright phone. Turned, the controls sit
// beside the needle at the size they have upright.
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace {

using platform::RgbaImage;

const std::filesystem::path landscapeReferences =
    VORLUND_SOURCE_DIR "/tests/app/delegate/whole-runs";

// Between the bars the instrument's canvas; in it a frame of the arrangement's units, centred,
// as large as fits: upright 1 x 1.1375 units, turned 1.46 x 0.64 with the controls moved by
// (0.58, -0.68) units from their upright place.
struct Arrangement {
    int width;
    int height;
    double frameWidth;
    double frameHeight;
    double controlsX;
    double controlsY;
};
const Arrangement upright{320, 480, 1.0, 1.1375, 0.0, 0.0};
const Arrangement turned{480, 320, 1.46, 0.64, 0.58, -0.68};

constexpr int contentTop =
    int(platform::ui::StatusBar::height + platform::ui::NavigationController::barHeight);
constexpr int tabBarHeight = int(platform::ui::TabBarController::barHeight);

// A control by its upright centre and the half size of the box searched around it, in units.
struct Control {
    const char *name;
    double x;
    double y;
    double halfWidth;
    double halfHeight;
};
// The sub-mode and mode buttons (0.13 and 0.12 wide, 0.1365 high) either side of the read-out,
// HOLD below it.
const Control controls[] = {
    {"sub-mode button", 0.205, 0.944, 0.1, 0.1},
    {"mode button", 0.78, 0.944, 0.1, 0.1},
    {"HOLD", 0.375, 1.092, 0.075, 0.05},
};

bool ink(RgbaImage::Pixel pixel) {
    return pixel.red + pixel.green + pixel.blue > 3 * 90;
}

// The pixel height of the light ink in the control's box: from its first to its last row.
int inkHeight(const RgbaImage &frame, const Arrangement &arrangement, const Control &control) {
    const int canvasHeight = arrangement.height - contentTop - tabBarHeight;
    const double unit = std::min(arrangement.width / arrangement.frameWidth,
                                 canvasHeight / arrangement.frameHeight);
    const double left = (arrangement.width - unit * arrangement.frameWidth) / 2;
    const double top = contentTop + (canvasHeight - unit * arrangement.frameHeight) / 2;
    const double x = left + (control.x + arrangement.controlsX) * unit;
    const double y = top + (control.y + arrangement.controlsY) * unit;
    int first = frame.height();
    int last = -1;
    for (int row = int(y - control.halfHeight * unit); row <= int(y + control.halfHeight * unit);
         ++row) {
        for (int column = int(x - control.halfWidth * unit);
             column <= int(x + control.halfWidth * unit); ++column) {
            if (row >= 0 && row < frame.height() && column >= 0 && column < frame.width() &&
                ink(frame.pixel(column, row))) {
                first = std::min(first, row);
                last = std::max(last, row);
            }
        }
    }
    return last < first ? 0 : last - first + 1;
}

class InstrumentLandscapeTest : public testing::Test, protected delegatetest::InstrumentRunFixture {
protected:
    RgbaImage lastFrame(const Arrangement &arrangement, const std::string &name) {
        const std::vector<std::string> arguments{
            INSTRUMENT_PROGRAM,
            "--bundle",
            std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
            "--source",
            "replay:" VORLUND_SOURCE_DIR "/tests/data/held-then-turned.rec",
            "--tab",
            "0",
            "--idiom",
            "phone",
            "--size",
            std::to_string(arrangement.width) + "x" + std::to_string(arrangement.height),
            "--frames",
            "60",
            "--output-dir",
            (folder.path() / "frames").string(),
            "--output",
            name};
        EXPECT_EQ(testsupport::runProgram(arguments), 0);
        return picture(folder.path() / "frames" / name);
    }
};

TEST_F(InstrumentLandscapeTest, TurnedTheControlsKeepTheirUprightSize) {
    const RgbaImage standing = lastFrame(upright, "upright.png");
    const RgbaImage lying = lastFrame(turned, "turned.png");
    ASSERT_EQ(lying.width(), 480);
    ASSERT_EQ(lying.height(), 320);
    EXPECT_TRUE(
        testsupport::matchesReference(lying, landscapeReferences, "magnetometer-field-turned.png"));
    for (const Control &control : controls) {
        SCOPED_TRACE(control.name);
        const int uprightHeight = inkHeight(standing, upright, control);
        const int turnedHeight = inkHeight(lying, turned, control);
        ASSERT_GT(uprightHeight, 5);
        // The turned unit is 323 pixels against 320: a row more at most, and one for rounding.
        EXPECT_NEAR(turnedHeight, uprightHeight, 1 + 0.05 * uprightHeight);
        std::cout << control.name << ": upright " << uprightHeight << " px, turned " << turnedHeight
                  << " px\n";
    }
    // The needle beside them, left of the middle: blue there, none right of it.
    const auto blue = [](RgbaImage::Pixel pixel) {
        return pixel.blue > 100 && pixel.red < 60 && pixel.green < 60;
    };
    EXPECT_GT(count(lying, 0, contentTop, 230, 320 - tabBarHeight, blue), 200);
    EXPECT_EQ(count(lying, 230, contentTop, 480, 320 - tabBarHeight, blue), 0);
}

} // namespace
