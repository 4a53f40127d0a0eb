// The instrument's window resized by its user under a window manager (openbox on an X server of
// the test's own), read back through the X server: made wide, narrow again, wide another way,
// down to the smallest size and back. At each size the window shows its reference picture in
// window-sizes/ (the status bar painted out: its clock reads the wall time), the read-out is
// whole in the window, at the size it had at the start whenever the window has its starting
// size again, and the background reaches both side edges alike.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace delegatetest {
namespace {

using platform::RgbaImage;
using testsupport::StartedProgram;
using testsupport::VirtualDesktop;

const std::filesystem::path references = VORLUND_SOURCE_DIR "/tests/app/delegate/window-sizes";
constexpr const char *windowTitle = "Zelvora";
// Long enough for a start, or a redraw at a new size, on a busy machine with software rendering
// under a sanitizer.
constexpr std::chrono::seconds deadline{120};
// The bars above the instrument (status 20, navigation 44 points) and the tab bar below (49).
constexpr int barsAbove = 64;
constexpr int tabBarHeight = 49;
constexpr int statusBarHeight = 20;
// The needle's blue, far from the grey, white and dark blue-grey of everything else.
bool isNeedle(RgbaImage::Pixel pixel) {
    return pixel.blue > 120 && pixel.blue > pixel.red + 60 && pixel.blue > pixel.green + 60;
}

// The background's grid repeats every 32 pixels at scale 1.
constexpr int gridPeriod = 32;

// The read-out's digits and its unit are the instrument's only white; the needle is blue and the
// buttons and HOLD grey.
bool isWhiteInk(RgbaImage::Pixel pixel) {
    return std::min({pixel.red, pixel.green, pixel.blue}) > 200;
}

struct Box {
    int left, top, right, bottom; // edges included
    int height() const { return bottom - top + 1; }
};

// The tallest connected patch of white ink between the bars: a digit of the read-out.
std::optional<Box> tallestWhiteGlyph(const RgbaImage &image) {
    const int top = barsAbove;
    const int bottom = image.height() - tabBarHeight;
    std::vector<bool> seen(static_cast<std::size_t>(image.width() * image.height()));
    std::optional<Box> tallest;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (seen[static_cast<std::size_t>(y * image.width() + x)] ||
                !isWhiteInk(image.pixel(x, y))) {
                continue;
            }
            Box box{x, y, x, y};
            std::vector<std::pair<int, int>> open{{x, y}};
            seen[static_cast<std::size_t>(y * image.width() + x)] = true;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px),
                       std::max(box.bottom, py)};
                for (const auto &[nx, ny] : {std::pair{px + 1, py}, std::pair{px - 1, py},
                                             std::pair{px, py + 1}, std::pair{px, py - 1}}) {
                    if (nx < 0 || nx >= image.width() || ny < top || ny >= bottom) {
                        continue;
                    }
                    const auto index = static_cast<std::size_t>(ny * image.width() + nx);
                    if (!seen[index] && isWhiteInk(image.pixel(nx, ny))) {
                        seen[index] = true;
                        open.emplace_back(nx, ny);
                    }
                }
            }
            if (!tallest || box.height() > tallest->height()) {
                tallest = box;
            }
        }
    }
    return tallest;
}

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

class InstrumentWindowResizeTest : public testing::Test, protected InstrumentRunFixture {
protected:
    // The first three seconds of the held-then-turned recording, when the device lies still:
    // once played, the needle stays where they leave it, however long the run.
    std::string stillRecording() {
        std::ifstream recording(VORLUND_SOURCE_DIR "/tests/data/held-then-turned.rec");
        const std::filesystem::path still = folder.path() / "still.rec";
        std::ofstream out(still);
        for (std::string line; std::getline(recording, line);) {
            const std::size_t time = line.find(' ');
            if (line.starts_with('#') ||
                (time != std::string::npos && std::stod(line.substr(time + 1)) < 1003.0)) {
                out << line << '\n';
            }
        }
        return still.string();
    }

    // What the window shows, the status bar painted black; where the needle lies in it or in
    // the reference, the reference's pixels. The needle's last turn, eased by the sensors'
    // smoothing, may end a pixel apart from run to run; its arrangement is what is compared.
    static RgbaImage comparable(RgbaImage image, const platform::Outcome<RgbaImage> &reference) {
        for (int y = 0; y < std::min(statusBarHeight, image.height()); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, {0, 0, 0, 255});
            }
        }
        if (!reference || reference.value().width() != image.width() ||
            reference.value().height() != image.height()) {
            return image;
        }
        for (int y = barsAbove; y < image.height() - tabBarHeight; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const RgbaImage::Pixel expected = reference.value().pixel(x, y);
                if (isNeedle(image.pixel(x, y)) || isNeedle(expected)) {
                    image.setPixel(x, y, expected);
                }
            }
        }
        return image;
    }
};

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
        const auto reference = platform::PngFile::read((references / (name + ".png")).string());
        RgbaImage seen;
        testsupport::waitFor(
            [&] {
                seen = comparable(desktop.reader().pixels(window).value_or(RgbaImage()), reference);
                return reference && !testsupport::firstDifference(seen, reference.value());
            },
            deadline);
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
