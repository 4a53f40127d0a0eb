// The picture of a magnetometer tab in full screen with its overlay shown, drawn headless as the
// program draws it: the instrument from the bundle's own skins in the tab's scene window, the
// window's tree composited with the bars and the overlay, on a frozen clock with set readings.
// Compared with the reference picture in reference/, with probes derived from the geometry: the
// instrument covers the bars' places, and the overlay's corner icon shows in the key window's
// top-left corner.
#include "tests/app/tabs/SensorTabPictureFixture.h"
#include "vorlund/framework/MClock.h"

#include <gtest/gtest.h>

namespace {

using FullScreenPictureTest = tabstest::SensorTabPictureFixture;
using platform::RgbaImage;
using tabstest::referenceFolder;

TEST_F(FullScreenPictureTest, AMagnetometerTabInFullScreenWithItsOverlayShown) {
    ASSERT_NE(window.surface(), nullptr);
    showTab();
    field(20, 25, -30);

    tab->toggleFullScreen();
    advanceTo(now + 0.5);
    touchContent(); // a touch on the instrument wakes the overlay
    advanceTo(now + 0.0101);
    advanceTo(now + 0.4001);
    // The needle turns and fades in on the framework clock, stepped after each drawn frame.
    vorlund::MClock::step(0.5);
    frame();
    const RgbaImage picture = frame();
    ASSERT_TRUE(
        testsupport::matchesReference(picture, referenceFolder, "tab_full_screen_overlay.png"));

    // The overlay's icon, 30 points wide, centred in the 100-point corner: a white stroke of its
    // top-left bracket at (35 + 5, 35 + 10.5), and the dark disc at its centre.
    const RgbaImage::Pixel stroke = picture.pixel(40, 45);
    EXPECT_GT(stroke.red, 200);
    EXPECT_GT(stroke.green, 200);
    // The instrument's background, not the bars, at the top and the bottom of the window: the
    // background is a dark blue-grey, the bars a neutral grey.
    for (const int y : {30, 470}) {
        const RgbaImage::Pixel pixel = picture.pixel(160, y);
        EXPECT_GT(pixel.blue, pixel.red + 10) << "at y = " << y;
    }
}

} // namespace
