#include "platform/ui/WindowFit.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// A window keeps the scale asked for where it fits, else shrinks as a whole to the scale at which
// its tighter side just fits.
TEST(WindowFitTest, AWindowShrinksAsAWholeToFitItsRoom) {
    const struct {
        const char *what;
        Size points;
        double scale;
        platform::SurfaceSize room;
        double expected;
    } cases[] = {
        {"a phone on a large screen", {320, 480}, 1, {1280, 1024}, 1},
        {"a pad under a title bar of 30 pixels", {768, 1024}, 1, {1280, 994}, 994.0 / 1024},
        {"a pad at two pixels a point", {768, 1024}, 2, {1280, 1024}, 1},
        {"a wide window, its width the tighter", {1000, 700}, 1, {800, 600}, 0.8},
        {"exactly the room", {800, 600}, 1, {800, 600}, 1},
        {"a display of unknown size", {768, 1024}, 1, {0, 0}, 1},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const double fitted = scaleToFit(testCase.points, testCase.scale, testCase.room);
        EXPECT_DOUBLE_EQ(fitted, testCase.expected);
        EXPECT_LE(testCase.points.width * fitted,
                  testCase.room.width > 0 ? testCase.room.width : 1e9);
        EXPECT_LE(testCase.points.height * fitted,
                  testCase.room.height > 0 ? testCase.room.height : 1e9);
    }
}

} // namespace
