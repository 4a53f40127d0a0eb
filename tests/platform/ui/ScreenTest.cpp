/*
 * Checks that applying settings to a Screen sets its size, scale and reported device orientation,
 * and that device orientations map onto interface orientations.
 */
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

TEST(ScreenTest, SettingsSetSizeScaleAndDeviceOrientation) {
    const struct {
        const char *what;
        Screen::Settings settings;
        Size bounds;
        double scale;
        DeviceOrientation orientation; // in a tall window
    } cases[] = {
        {"none", {}, {320, 480}, 1, DeviceOrientation::portrait},
        {"size and scale", {Size{768, 1024}, 2, {}}, {768, 1024}, 2, DeviceOrientation::portrait},
        {"orientation",
         {{}, {}, DeviceOrientation::faceUp},
         {320, 480},
         1,
         DeviceOrientation::faceUp},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Each case starts from a fresh 320 x 480 screen at scale 1, so a case whose settings
        // leave a field empty expects those starting values back.
        Screen screen({320, 480}, 1);
        screen.apply(testCase.settings);
        EXPECT_EQ(screen.bounds(), testCase.bounds);
        EXPECT_EQ(screen.scale(), testCase.scale);
        // Native bounds are the bounds in pixels, points times scale: 768 x 1024 at scale 2 gives
        // 1536 x 2048.
        EXPECT_EQ(screen.nativeBounds(), (Size{testCase.bounds.width * testCase.scale,
                                               testCase.bounds.height * testCase.scale}));
        // A 100 x 200 window is taller than it is wide, so with no orientation given the screen
        // reports portrait; the "orientation" case shows that a given orientation wins.
        EXPECT_EQ(screen.deviceOrientation({100, 200}), testCase.orientation);
    }
}

// The platform shows a device held on its left side with the interface's landscape right, and
// the other way round: the numbers pair up.
TEST(ScreenTest, DeviceOrientationsPairWithInterfaceOrientationsOfTheSameNumber) {
    EXPECT_EQ(interfaceOrientationFor(DeviceOrientation::landscapeLeft),
              InterfaceOrientation::landscapeRight);
    EXPECT_EQ(interfaceOrientationFor(DeviceOrientation::landscapeRight),
              InterfaceOrientation::landscapeLeft);
    EXPECT_EQ(interfaceOrientationFor(DeviceOrientation::portraitUpsideDown),
              InterfaceOrientation::portraitUpsideDown);
    // Face down and unknown have no interface orientation, so nothing comes back.
    EXPECT_FALSE(interfaceOrientationFor(DeviceOrientation::faceDown));
    EXPECT_FALSE(interfaceOrientationFor(DeviceOrientation::unknown));
}

} // namespace
