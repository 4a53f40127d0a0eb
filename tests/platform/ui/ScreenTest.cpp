#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform::ui;

namespace {

TEST(ScreenTest, OptionsSetSizeScaleAndDeviceOrientation) {
    const struct {
        std::vector<const char *> arguments;
        bool accepted;
        Size bounds;
        double scale;
        DeviceOrientation orientation; // in a tall window
    } cases[] = {
        {{}, true, {320, 480}, 1, DeviceOrientation::portrait},
        {{"--screen-size", "768x1024", "--scale=2"},
         true,
         {768, 1024},
         2,
         DeviceOrientation::portrait},
        {{"--device-orientation", "5"}, true, {320, 480}, 1, DeviceOrientation::faceUp},
        {{"--screen-size", "768"}, false, {}, 0, {}},
        {{"--screen-size", "0x10"}, false, {}, 0, {}},
        {{"--scale", "two"}, false, {}, 0, {}},
        {{"--device-orientation", "7"}, false, {}, 0, {}},
    };
    for (const auto &testCase : cases) {
        std::vector<const char *> argv{"instrument"};
        argv.insert(argv.end(), testCase.arguments.begin(), testCase.arguments.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "none");
        const std::optional<Screen::Settings> settings =
            Screen::settingsFromArguments(static_cast<int>(argv.size()), argv.data());
        ASSERT_EQ(settings.has_value(), testCase.accepted);
        if (!settings) {
            continue;
        }
        Screen screen({320, 480}, 1);
        screen.apply(*settings);
        EXPECT_EQ(screen.bounds(), testCase.bounds);
        EXPECT_EQ(screen.scale(), testCase.scale);
        EXPECT_EQ(screen.nativeBounds(), (Size{testCase.bounds.width * testCase.scale,
                                               testCase.bounds.height * testCase.scale}));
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
    EXPECT_FALSE(interfaceOrientationFor(DeviceOrientation::faceDown));
    EXPECT_FALSE(interfaceOrientationFor(DeviceOrientation::unknown));
}

} // namespace
