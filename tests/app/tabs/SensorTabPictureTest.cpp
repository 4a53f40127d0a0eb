// The picture of a magnetometer tab in normal view, drawn headless as the program draws it, and
// compared with the reference picture in reference/. Probes derived from the layout: the
// navigation bar (44 points) and the tab bar (49 points) frame the instrument, whose background
// fills exactly the content area between them.
#include "tests/app/tabs/SensorTabPictureFixture.h"
#include "vorlund/framework/MClock.h"

#include <gtest/gtest.h>

namespace {

using platform::RgbaImage;
using SensorTabPictureTest = tabstest::SensorTabPictureFixture;

TEST_F(SensorTabPictureTest, AMagnetometerTabInNormalView) {
    ASSERT_NE(window.surface(), nullptr);
    navigation->tabBarItem().title = "Magnetometer";
    showTab();
    field(20, 25, -30);
    advanceTo(now + 0.5);
    // The needle turns and fades in on the framework clock, stepped after each drawn frame.
    vorlund::MClock::step(0.5);
    frame();
    const RgbaImage picture = frame();
    ASSERT_TRUE(
        testsupport::matchesReference(picture, tabstest::referenceFolder, "tab_normal_view.png"));

    // The content lies between y = 44 and y = 480 − 49 = 431: the bars' one colour just outside,
    // the instrument's background (a picture of its own) on the first and the last row.
    const RgbaImage::Pixel bar = picture.pixel(20, 43);
    EXPECT_PRED2(testsupport::closeTo, picture.pixel(20, 431), bar);
    EXPECT_FALSE(testsupport::closeTo(picture.pixel(20, 44), bar));
    EXPECT_FALSE(testsupport::closeTo(picture.pixel(20, 430), bar));
}

} // namespace
