// `instrument --gps-distance` as a user runs it, headless over the simulated device: the screen it
// writes names what each field's numbers are, the unit on a grey line of its own under each
// caption, and the captions keep to their column beside the fields.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
} // namespace delegatetest
