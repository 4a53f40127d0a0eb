#include "app/instrument/VisualizerMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using FloatVector = VisualizerMath::FloatVector;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(VisualizerMathTest, IndicatorTextShowsAtMostTheDecimalsThatFitTheValue) {
    struct Case {
        double shown;
        int32_t precision;
        const char *text;
    };
    const Case cases[] = {
        {9.87f, 2, "9.87"},
        {12.34f, 2, "12.3"},
        {123.4f, 2, "123"},
        {48.6f, 0, "49"},
        {9.87f, 1, "9.9"},
        {-45.0f, 1, "-45.0"},
        {0.0, 2, "0.00"},
        // Below 10 only at two decimals: 9.996 rounds up past the limit it was tested against.
        {9.996, 2, "10.00"},
        // Not a number (a zero projection) has no digits: glibc would print "nan" or "-nan".
        {nan, 0, "-.-"},
        {-nan, 1, "-.-"},
        // -1.0 is an ordinary value, not a marker for "no value".
        {-1.0, 1, "-1.0"},
        // A small negative value rounds to zero, which has no sign; one that rounds to a digit
        // keeps it.
        {-0.04, 1, "0.0"},
        {-0.0, 1, "0.0"},
        {-0.004, 2, "0.00"},
        {-0.4, 0, "0"},
        {-0.06, 1, "-0.1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VisualizerMath::indicatorText(c.shown, c.precision), c.text)
            << c.shown << " at precision " << c.precision;
    }
}

TEST(VisualizerMathTest, HeadingIsMeasuredFromWhereTheDevicePoints) {
    struct Case {
        const char *pose;
        FloatVector gravity;
        FloatVector horizontal;
        float heading;
    };
    const Case cases[] = {
        // Lying flat the device points out of its top edge (+y).
        {"flat, field ahead", {0, 0, -1}, {0, 20, 0}, 0.0f},
        {"flat, field to the right", {0, 0, -1}, {20, 0, 0}, 270.0f},
        {"flat, field to the left", {0, 0, -1}, {-20, 0, 0}, 90.0f},
        {"flat, field behind", {0, 0, -1}, {0, -20, 0}, 180.0f},
        // Standing upright it points out of its back (-z).
        {"upright, field out of the back", {0, -1, 0}, {0, 0, -20}, 0.0f},
        {"upright, field out of the screen", {0, -1, 0}, {0, 0, 20}, 180.0f},
        {"upright, field to the right", {0, -1, 0}, {20, 0, 0}, 270.0f},
        {"upright on its side, field out of the back", {-1, 0, 0}, {0, 0, -20}, 0.0f},
        // No horizontal field: the angle to a zero vector is taken as a right angle.
        {"flat, no horizontal field", {0, 0, -1}, {0, 0, 0}, 90.0f},
        {"no gravity either", {0, 0, 0}, {0, 0, 0}, 90.0f},
    };
    for (const Case &c : cases) {
        const float heading = VisualizerMath::computeHeadingAngle(c.gravity, c.horizontal);
        EXPECT_NEAR(heading, c.heading, 1e-4) << c.pose;
        EXPECT_GE(heading, 0.0f) << c.pose;
        EXPECT_LT(heading, 360.0f) << c.pose;
    }
}

TEST(VisualizerMathTest, TiltOfAnUprightDeviceTurnsAboutItsBack) {
    struct Case {
        VisualizerMath::DoubleVector acceleration;
        float tilt;
    };
    const Case cases[] = {
        {{0, -1, 0}, 0.0f},     // portrait
        {{1, 0, 0}, 90.0f},     // on its right edge
        {{0, 1, 0}, 180.0f},    // upside down
        {{-1, 0, 0}, 270.0f},   // on its left edge
        {{1, 1, 0.5}, 135.0f},  // more upright than flat
        {{0, 0, -1}, 0.0f},     // flat: no tilt
        {{1, 0, -1}, 0.0f},     // half way counts as flat
        {{0.1, 0.1, -1}, 0.0f}, // nearly flat
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(VisualizerMath::tilt(c.acceleration), c.tilt, 1e-4)
            << c.acceleration[0] << ", " << c.acceleration[1] << ", " << c.acceleration[2];
    }
}

TEST(VisualizerMathTest, SmoothingKeepsMostOfTheOldHeadingTheShortWayRound) {
    struct Case {
        float smoothed;
        float heading;
        float result;
    };
    const Case cases[] = {
        // 270 lies more than half a turn above 0: it counts as -90, a tenth of which is taken.
        {0.0f, 270.0f, -9.0f},
        {0.0f, 90.0f, 9.0f},
        {-9.0f, 270.0f, -17.1f},
        // Whole turns are dropped from both before they are compared.
        {0.0f, 765.0f, 4.5f},
        {710.0f, -10.0f, 350.0f},
        {350.0f, 10.0f, 352.0f},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(VisualizerMath::smoothHeading(c.smoothed, c.heading), c.result, 1e-4)
            << c.smoothed << " then " << c.heading;
    }
    EXPECT_EQ(VisualizerMath::smoothHeading(0.0f, 270.0f), -9.0f);
    EXPECT_EQ(VisualizerMath::smoothHeading(42.5f, std::nanf("")), 42.5f);
}

TEST(VisualizerMathTest, CosinesJustOutsideTheRangeStillGiveAngles) {
    // Rounding puts the single-precision cosine of these parallel vectors at 1.0000001; its arc
    // cosine is not a number, though the field lies along gravity: 90 degrees. (With (5, 5, 15)
    // the sum comes to 1.0000001 only where the products are fused into one rounding.)
    const FloatVector acceleration{0.1f, 0.1f, 0.3f};
    const FloatVector field{3.0f, 3.0f, 9.0f};
    EXPECT_EQ(VisualizerMath::declination(acceleration, field), 90.0f);
    EXPECT_EQ(VisualizerMath::declination({0, 0, -1}, {20, 0, 0}), 0.0f);
    EXPECT_TRUE(std::isnan(VisualizerMath::declination({0, 0, 0}, field)));
    EXPECT_TRUE(std::isnan(VisualizerMath::declination(acceleration, {0, 0, 0})));

    EXPECT_EQ(VisualizerMath::rotationAngle(1.0000001f, 0.5), 0.0f);
    EXPECT_EQ(VisualizerMath::rotationAngle(-1.0000001f, -0.5), 180.0f);
    EXPECT_TRUE(std::isnan(VisualizerMath::rotationAngle(std::nanf(""), 0.5)));
}

} // namespace
