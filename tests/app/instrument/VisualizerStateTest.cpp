/*
 * Checks VisualizerState by itself, calling its button handlers and reading intake directly and
 * then reading its public fields. The mode button cycles through the presentations that the shown
 * instruments allow, and entering a relative mode stores the negated present reading as that
 * mode's compensation. The sub-mode button steps the absolute sub-modes, or takes a new zero in a
 * relative mode. Readings store non-number components as zero, and recordValue returns either the
 * value itself or, while hold is on, the largest value since hold was pressed.
 */
#include "app/instrument/VisualizerState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Vector = VisualizerState::Vector;

// Each case starts a fresh state at a stored mode and records the mode after every press. The
// magnetometer alone alternates between 0 and 1, acceleration alone between 2 and 3, and both
// together run 0 → 1 → 2 → 3 → 0.
TEST(VisualizerStateTest, ModeButtonCyclesThroughThePresentationsOnShow) {
    struct Case {
        const char *instrument;
        bool showsMagneticField;
        bool showsAcceleration;
        int32_t start;
        std::vector<int32_t> modes;
    };
    // A stored 7 lies above every cycle and lands at 0. A stored -2 is raised by one on each press
    // and reaches the cycle at 0 on the second press. Acceleration alone starting from 0 passes
    // through 1 before it reaches 2.
    const Case cases[] = {
        {"magnetometer", true, false, 0, {1, 0, 1}},
        {"acceleration", false, true, 2, {3, 2, 3}},
        {"both", true, true, 0, {1, 2, 3, 0}},
        // Stored values outside the cycle come back into it.
        {"magnetometer, stored 7", true, false, 7, {0, 1}},
        {"magnetometer, stored -2", true, false, -2, {-1, 0, 1}},
        {"acceleration, stored 0", false, true, 0, {1, 2, 3}},
        {"neither", false, false, 3, {0, 1, 0}},
    };
    for (const Case &c : cases) {
        VisualizerState state;
        state.mode = c.start;
        std::vector<int32_t> modes;
        for (size_t press = 0; press < c.modes.size(); ++press) {
            state.releaseModeButton(c.showsMagneticField, c.showsAcceleration);
            modes.push_back(state.mode);
        }
        EXPECT_EQ(modes, c.modes) << c.instrument;
    }
}

// The first press with both instruments enters magnetometerRelative, whose zero is the present
// field negated: (10, -20, 30) becomes (-10, 20, -30). The acceleration's compensation stays zero
// until two presses later, when its own relative mode is entered.
TEST(VisualizerStateTest, EnteringARelativeModeTakesThePresentReadingAsZero) {
    VisualizerState state;
    state.takeMagneticField(10, -20, 30);
    state.takeAcceleration(0.5f, 0, -1);
    state.releaseModeButton(true, true);
    EXPECT_EQ(state.mode, VisualizerState::magnetometerRelative);
    EXPECT_EQ(state.magneticCompensation, (Vector{-10, 20, -30}));
    EXPECT_EQ(state.accelerationCompensation, (Vector{0, 0, 0}));

    state.releaseModeButton(true, true);
    state.releaseModeButton(true, true);
    EXPECT_EQ(state.mode, VisualizerState::accelerationRelative);
    EXPECT_EQ(state.accelerationCompensation, (Vector{-0.5, 0, 1}));
}

TEST(VisualizerStateTest, SubModeButtonWalksTheAbsoluteModesAndZeroesTheRelativeOnes) {
    VisualizerState state;
    std::vector<int32_t> magnetic;
    // In the default mode the magnetic sub-mode cycles through three values: 0 → 1 → 2 → 0.
    for (int press = 0; press < 4; ++press) {
        state.releaseSubModeButton();
        magnetic.push_back(state.magneticSubMode);
    }
    EXPECT_EQ(magnetic, (std::vector<int32_t>{1, 2, 0, 1}));

    state.mode = VisualizerState::accelerationAbsolute;
    // An out-of-range -1 steps to 0, and from there the acceleration sub-modes cycle through four
    // values.
    state.accelerationSubMode = -1;
    std::vector<int32_t> acceleration;
    for (int press = 0; press < 6; ++press) {
        state.releaseSubModeButton();
        acceleration.push_back(state.accelerationSubMode);
    }
    EXPECT_EQ(acceleration, (std::vector<int32_t>{0, 1, 2, 3, 0, 1}));

    // In a relative mode a press takes a new zero from that mode's present reading. It leaves both
    // sub-modes where the absolute modes left them, which is 1 and 1 here.
    state.mode = VisualizerState::accelerationRelative;
    state.takeAcceleration(0, 1, 0);
    state.releaseSubModeButton();
    EXPECT_EQ(state.accelerationCompensation, (Vector{0, -1, 0}));
    state.mode = VisualizerState::magnetometerRelative;
    state.takeMagneticField(3, 4, 5);
    state.releaseSubModeButton();
    EXPECT_EQ(state.magneticCompensation, (Vector{-3, -4, -5}));
    EXPECT_EQ(state.accelerationSubMode, 1);
    EXPECT_EQ(state.magneticSubMode, 1);
}

// takeAcceleration returns true, and stores the negated reading as the new zero, only while
// subModeArea is pressed and the mode is the reading's own relative mode. In any other case the
// compensation is left unchanged.
TEST(VisualizerStateTest, ReadingsTakeANewZeroOnlyWhileTheSubModeButtonIsHeldInTheirMode) {
    VisualizerState state;
    state.mode = VisualizerState::accelerationRelative;
    EXPECT_FALSE(state.takeAcceleration(1, 2, 3));
    EXPECT_EQ(state.accelerationCompensation, (Vector{0, 0, 0}));

    state.subModeArea.pressed = true;
    EXPECT_TRUE(state.takeAcceleration(1, 2, 3));
    EXPECT_EQ(state.accelerationCompensation, (Vector{-1, -2, -3}));
    // The field's relative mode is another mode.
    EXPECT_FALSE(state.takeMagneticField(4, 5, 6));
    EXPECT_EQ(state.magneticCompensation, (Vector{0, 0, 0}));

    state.mode = VisualizerState::magnetometerRelative;
    EXPECT_TRUE(state.takeMagneticField(4, 5, 6));
    EXPECT_EQ(state.magneticCompensation, (Vector{-4, -5, -6}));
}

TEST(VisualizerStateTest, ComponentsThatAreNotNumbersCountAsZero) {
    VisualizerState state;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN component is stored as 0 and the other components are kept, so (NaN, 0.5, NaN) is
    // stored as (0, 0.5, 0).
    state.takeAcceleration(nan, 0.5f, nan);
    state.takeMagneticField(1, nan, 2);
    EXPECT_EQ(state.acceleration, (Vector{0, 0.5, 0}));
    EXPECT_EQ(state.magneticField, (Vector{1, 0, 2}));
}

TEST(VisualizerStateTest, HeldReadOutShowsTheLargestValueSinceTheHoldButton) {
    VisualizerState state;
    EXPECT_EQ(state.recordValue(5), 5);
    EXPECT_EQ(state.recordValue(3), 3);
    // The press turns hold on (holdMaximum 1) and restarts the maximum at 0. From then on each
    // value returns the running maximum: -4 gives 0, 2 and then 1 give 2, a NaN leaves 2, and 7
    // raises it to 7.
    state.releaseHoldButton();
    ASSERT_EQ(state.holdMaximum, 1);
    // The maximum restarted at 0 with the press: negative values leave it there.
    EXPECT_EQ(state.recordValue(-4), 0);
    EXPECT_EQ(state.recordValue(2), 2);
    EXPECT_EQ(state.recordValue(1), 2);
    EXPECT_EQ(state.recordValue(std::numeric_limits<double>::quiet_NaN()), 2);
    EXPECT_EQ(state.recordValue(7), 7);

    // A second press turns hold off. The maximum then simply follows each value, here 1.
    state.releaseHoldButton();
    EXPECT_EQ(state.holdMaximum, 0);
    EXPECT_EQ(state.recordValue(1), 1);
    EXPECT_EQ(state.maximum, 1);
    // Without hold a value that is not a number is shown as it is.
    EXPECT_TRUE(std::isnan(state.recordValue(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace
