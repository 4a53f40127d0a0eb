// The instrument's window resized by its user under a window manager (openbox on an X server of
// the test's own), read back through the X server: made wide, narrow again, wide another way,
// down to the smallest size and back. At each size the window shows its reference picture in
// window-sizes/ (the status bar painted out: its clock reads the wall time), the read-out is
// whole in the window, at the size it had at the start whenever the window has its starting
// size again, and the background reaches both side edges alike.
#include "tests/app/delegate/StillInstrumentWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace delegatetest {
namespace {

using platform::RgbaImage;
using testsupport::StartedProgram;
using testsupport::VirtualDesktop;

using namespace stillwindow;

// The background's grid repeats every 32 pixels at scale 1.
constexpr int gridPeriod = 32;

// The middle brightness (red + green + blue) of one grid period of a row, from column `left`:
// the cells' colour, whichever column the grid's line falls in.
int periodMedian(const RgbaImage &image, int left, int y) {
    std::vector<int> levels;
    for (int x = left; x < left + gridPeriod; ++x) {
        const RgbaImage::Pixel pixel = image.pixel(x, y);
        levels.push_back(pixel.red + pixel.green + pixel.blue);
    }
    std::nth_element(levels.begin(), levels.begin() + gridPeriod / 2, levels.end());
    return levels[gridPeriod / 2];
}

// The rows between the bars where the background's colour at the left edge is not the one at
// the right edge (a plain band at one side is the colour of a grid line, 30 levels lighter).
int rowsWithUnlikeEdges(const RgbaImage &image) {
    int unlike = 0;
    for (int y = barsAbove; y < image.height() - tabBarHeight; ++y) {
        unlike += std::abs(periodMedian(image, 0, y) -
                           periodMedian(image, image.width() - gridPeriod, y)) > 6
                      ? 1
                      : 0;
    }
    return unlike;
}

class InstrumentWindowResizeTest : public testing::Test, protected StillInstrumentWindow {};

TEST_F(InstrumentWindowResizeTest, TheInstrumentFollowsEverySizeBothWays) {
    VirtualDesktop desktop(VirtualDesktop::WindowManager::openbox, "1280x1024x24");
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << desktop.notRunReason();
    }
    StartedProgram program({INSTRUMENT_PROGRAM, "--bundle",
                            std::string(VORLUND_BUNDLES_DIR) + "/magnetometer", "--source",
                            "replay:" + stillRecording(), "--camera", "none", "--tab", "0",
                            "--size", "320x480", "--seconds", "3600"});
    ASSERT_TRUE(program.started());
    const unsigned long window = desktop.windowOf(program.pid(), windowTitle);
    ASSERT_NE(window, 0u);

    // The user's sizes in turn; each reference is named after its size, so that the window
    // back at 320 x 480 must show what it showed at the start.
    const struct {
        int width, height;
    } sizes[] = {{320, 480}, {900, 480}, {320, 480}, {1260, 400}, {320, 320}, {320, 480}};
    std::optional<int> startingGlyphHeight;
    for (const auto &size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        desktop.xdotool("windowsize --sync " + std::to_string(window) + " " +
                        std::to_string(size.width) + " " + std::to_string(size.height));
        const RgbaImage seen = shownAs(desktop, window, name + ".png");
        ASSERT_TRUE(testsupport::matchesReference(seen, references, name + ".png"));

        const std::optional<Box> glyph = tallestWhiteGlyph(seen);
        ASSERT_TRUE(glyph) << "the read-out is shown";
        EXPECT_GT(glyph->left, 0);
        EXPECT_LT(glyph->right, seen.width() - 1);
        if (!startingGlyphHeight) {
            startingGlyphHeight = glyph->height();
            EXPECT_GE(*startingGlyphHeight, 15);
        } else if (size.width == 320 && size.height == 480) {
            EXPECT_EQ(glyph->height(), *startingGlyphHeight) << "as large as at the start";
        }
        // A button's outline may cross a strip in a row or two; a band is as high as the room.
        EXPECT_LE(rowsWithUnlikeEdges(seen), (seen.height() - barsAbove - tabBarHeight) / 20)
            << "the background alike at both side edges";
    }
}

} // namespace
} // namespace delegatetest
