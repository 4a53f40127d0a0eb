#include "platform/ui/WindowOrientation.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>

using namespace platform::ui;

namespace {

constexpr unsigned portraitOnly = orientationMaskPortrait;
constexpr unsigned everyOrientation = orientationMaskAll;
constexpr double quarter = std::numbers::pi / 2;

// The decision table: the window's shape, how the device is held and what the root controller
// allows (the orientation lock narrows it to one), from an interface that stands upright in the
// window, give the interface's orientation and its turn within the window.
TEST(WindowOrientationTest, TheDeviceTurnsTheInterfaceAndTheWindowShapeLaysItOut) {
    const struct {
        const char *what;
        WindowShape shape;
        std::optional<DeviceOrientation> device;
        unsigned allowed;
        InterfaceOrientation expected;
        double turn; // within the window, in quarter turns either way
    } cases[] = {
        {"tall window, device as the window", WindowShape::tall, std::nullopt, everyOrientation,
         InterfaceOrientation::portrait, 0},
        {"wide window, device as the window", WindowShape::wide, std::nullopt, everyOrientation,
         InterfaceOrientation::landscapeRight, 0},
        // A window made wide is no device on its side: the lock does not hold against it.
        {"wide window, locked to portrait", WindowShape::wide, std::nullopt, portraitOnly,
         InterfaceOrientation::landscapeRight, 0},
        {"upside down", WindowShape::tall, DeviceOrientation::portraitUpsideDown, everyOrientation,
         InterfaceOrientation::portraitUpsideDown, 2},
        {"landscape left in a tall window", WindowShape::tall, DeviceOrientation::landscapeLeft,
         everyOrientation, InterfaceOrientation::landscapeRight, 1},
        {"landscape right in a tall window", WindowShape::tall, DeviceOrientation::landscapeRight,
         everyOrientation, InterfaceOrientation::landscapeLeft, 1},
        {"the lock holds against the device", WindowShape::tall, DeviceOrientation::landscapeLeft,
         portraitOnly, InterfaceOrientation::portrait, 0},
        // The device's portrait is the tall screen's: a wide window shows it turned.
        {"portrait in a wide window", WindowShape::wide, DeviceOrientation::portrait,
         everyOrientation, InterfaceOrientation::portrait, 1},
        {"landscape right in a wide window", WindowShape::wide, DeviceOrientation::landscapeRight,
         everyOrientation, InterfaceOrientation::landscapeLeft, 0},
        {"face up keeps the interface", WindowShape::wide, DeviceOrientation::faceUp,
         everyOrientation, InterfaceOrientation::landscapeRight, 0},
        {"a controller that allows one orientation only", WindowShape::tall,
         DeviceOrientation::portrait, orientationMaskLandscapeLeft,
         InterfaceOrientation::landscapeLeft, 1},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const InterfaceOrientation upright =
            uprightOrientation(testCase.shape, InterfaceOrientation::portrait);
        const InterfaceOrientation orientation =
            orientationForDevice(testCase.device, testCase.shape, testCase.allowed, upright);
        EXPECT_EQ(orientation, testCase.expected);
        EXPECT_NEAR(std::abs(turnWithinWindow(testCase.shape, orientation)),
                    testCase.turn * quarter, 1e-12);
    }
}

// Either landscape stands upright in a wide window, so that an interface turned to landscape in
// a tall window is not turned again when the window becomes wide.
TEST(WindowOrientationTest, EitherLandscapeIsUprightInAWideWindow) {
    for (InterfaceOrientation landscape :
         {InterfaceOrientation::landscapeLeft, InterfaceOrientation::landscapeRight}) {
        EXPECT_EQ(uprightOrientation(WindowShape::wide, landscape), landscape);
        EXPECT_EQ(turnWithinWindow(WindowShape::wide, landscape), 0);
        EXPECT_EQ(uprightOrientation(WindowShape::tall, landscape), InterfaceOrientation::portrait);
    }
    EXPECT_EQ(windowShapeOf({100, 100}), WindowShape::tall);
    EXPECT_EQ(windowShapeOf({101, 100}), WindowShape::wide);
}

} // namespace
