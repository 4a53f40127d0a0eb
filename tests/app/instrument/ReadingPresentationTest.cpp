/*
 * Checks how ReadingPresentation turns a VisualizerState into a read-out value with its precision,
 * a needle choice, a needle direction, a full scale, a length limit and a heading. Each test sets
 * a mode and sub-mode, feeds both sensor vectors through takeAcceleration and takeMagneticField,
 * then calls ofAcceleration (with a sign preference) or ofMagneticField. It checks the result,
 * turning the value into text with VisualizerMath::indicatorText. A table covers the mode and
 * sub-mode pairs, including numbers that name no mode or sub-mode; separate tests cover the sign
 * preference, relative zero points taken while the sub-mode button is held, and the north heading
 * under tilt.
 */
#include "app/instrument/ReadingPresentation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Needle = ReadingPresentation::Needle;
using FloatVector = VisualizerMath::FloatVector;
using State = VisualizerState;

// Picks the factory a case calls; the other reading is still fed into the state, so the
// declination cases see gravity while presenting the field.
enum class Reading { acceleration, magneticField };

// One table row: the state to build, which reading to present, and the expected read-out text,
// needle, direction and full scale.
struct Case {
    const char *name;
    int32_t mode;
    int32_t subMode; // of the mode's kind
    Reading reading;
    FloatVector acceleration;
    FloatVector magneticField;
    const char *text; // nullptr: the read-out does not change
    Needle needle;
    FloatVector direction;
    // Compared with EXPECT_EQ against the optional as a whole, so std::nullopt demands that the
    // presentation carries no full scale at all.
    std::optional<float> fullScale;
};

// Only accelerationAbsolute routes subMode into accelerationSubMode; every other mode, including
// magnetometerRelative and the unknown mode 4, puts it into magneticSubMode. Both vectors are
// always taken, and an empty {} initialiser feeds (0, 0, 0), which the "declination, no
// acceleration yet" case relies on to get "-.-".
State stateOf(const Case &c) {
    State state;
    state.mode = c.mode;
    if (c.mode == State::accelerationAbsolute) {
        state.accelerationSubMode = c.subMode;
    } else {
        state.magneticSubMode = c.subMode;
    }
    state.takeAcceleration(c.acceleration[0], c.acceleration[1], c.acceleration[2]);
    state.takeMagneticField(c.magneticField[0], c.magneticField[1], c.magneticField[2]);
    return state;
}

// The read-out, the needle and the direction it is given, with the acceleration sign at its
// default (the red needle points against the reading in the absolute modes).
TEST(ReadingPresentationTest, ReadingsBecomeReadOutAndNeedleByMode) {
    // Used by the "components not numbers" row: {nan, 3, nan} is expected to present as if the NaN
    // components were zero, giving length 3, text "3.00" and direction {0, -3, 0}.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked rows: field {30, 0, 40} has length sqrt(900 + 1600) = 50, shown "50" with full scale
    // 50. The acceleration magnitude keeps three significant digits (9.87, 12.3, 123) with full
    // scale 1, and its needle is the negated reading, so {0, -1, 0} points {0, 1, 0}. In rotation
    // about z, {-0.5, -0.5, 0.7} gives the negated xy projection {0.5, 0.5, 0} and "45.0". In the
    // angle modes the full scale is 0.
    const Case cases[] = {
        {"field strength",
         State::magnetometerAbsolute,
         State::fieldStrength,
         Reading::magneticField,
         {},
         {30, 0, 40},
         "50",
         Needle::magneticField,
         {30, 0, 40},
         50.0f},
        {"field strength rounds",
         State::magnetometerAbsolute,
         State::fieldStrength,
         Reading::magneticField,
         {},
         {0, 48.6f, 0},
         "49",
         Needle::magneticField,
         {0, 48.6f, 0},
         50.0f},
        {"magnitude",
         State::accelerationAbsolute,
         State::magnitude,
         Reading::acceleration,
         {0, -1, 0},
         {},
         "1.00",
         Needle::acceleration,
         {0, 1, 0},
         1.0f},
        {"magnitude below 10",
         State::accelerationAbsolute,
         State::magnitude,
         Reading::acceleration,
         {9.87f, 0, 0},
         {},
         "9.87",
         Needle::acceleration,
         {-9.87f, 0, 0},
         1.0f},
        {"magnitude below 100",
         State::accelerationAbsolute,
         State::magnitude,
         Reading::acceleration,
         {0, 0, 12.34f},
         {},
         "12.3",
         Needle::acceleration,
         {0, 0, -12.34f},
         1.0f},
        {"magnitude from 100",
         State::accelerationAbsolute,
         State::magnitude,
         Reading::acceleration,
         {0, 123.4f, 0},
         {},
         "123",
         Needle::acceleration,
         {0, -123.4f, 0},
         1.0f},
        {"rotation about z",
         State::accelerationAbsolute,
         State::rotationAboutZ,
         Reading::acceleration,
         {-0.5f, -0.5f, 0.7f},
         {},
         "45.0",
         Needle::acceleration,
         {0.5f, 0.5f, 0},
         0.0f},
        {"rotation about y",
         State::accelerationAbsolute,
         State::rotationAboutY,
         Reading::acceleration,
         {0.5f, 0.3f, -0.5f},
         {},
         "-45.0",
         Needle::acceleration,
         {-0.5f, 0, 0.5f},
         0.0f},
        {"rotation about x",
         State::accelerationAbsolute,
         State::rotationAboutX,
         Reading::acceleration,
         {0.2f, 0.5f, -0.5f},
         {},
         "-45.0",
         Needle::acceleration,
         {0, -0.5f, 0.5f},
         0.0f},
        // A device flat in rotation about z has no projection on the xy plane.
        {"rotation about z, flat",
         State::accelerationAbsolute,
         State::rotationAboutZ,
         Reading::acceleration,
         {0, 0, -1},
         {},
         "-.-",
         Needle::acceleration,
         {0, 0, 0},
         0.0f},
        {"no such sub-mode",
         State::accelerationAbsolute,
         4,
         Reading::acceleration,
         {0, 0, -1},
         {},
         "-.-",
         Needle::none,
         {},
         std::nullopt},
        {"declination, parallel",
         State::magnetometerAbsolute,
         State::declination,
         Reading::magneticField,
         {0.1f, 0.1f, 0.3f},
         {5, 5, 15},
         "90",
         Needle::magneticField,
         {5, 5, 15},
         0.0f},
        {"declination, perpendicular",
         State::magnetometerAbsolute,
         State::declination,
         Reading::magneticField,
         {0, 0, -1},
         {20, 0, 0},
         "0",
         Needle::magneticField,
         {20, 0, 0},
         0.0f},
        {"declination, no acceleration yet",
         State::magnetometerAbsolute,
         State::declination,
         Reading::magneticField,
         {0, 0, 0},
         {20, 0, 0},
         "-.-",
         Needle::magneticField,
         {20, 0, 0},
         0.0f},
        {"declination shows gravity",
         State::magnetometerAbsolute,
         State::declination,
         Reading::acceleration,
         {0, 0, -1},
         {20, 0, 0},
         nullptr,
         Needle::acceleration,
         {0, 0, 1},
         0.0f},
        // North, lying flat: the needle gets the horizontal field scaled by |g|².
        {"north, ahead",
         State::magnetometerAbsolute,
         State::north,
         Reading::magneticField,
         {0, 0, -1},
         {0, 20, -40},
         "0",
         Needle::magneticField,
         {0, 20, 0},
         0.0f},
        {"north, right",
         State::magnetometerAbsolute,
         State::north,
         Reading::magneticField,
         {0, 0, -1},
         {20, 0, -40},
         "270",
         Needle::magneticField,
         {20, 0, 0},
         0.0f},
        {"north, left",
         State::magnetometerAbsolute,
         State::north,
         Reading::magneticField,
         {0, 0, -1},
         {-20, 0, -40},
         "90",
         Needle::magneticField,
         {-20, 0, 0},
         0.0f},
        {"north, behind",
         State::magnetometerAbsolute,
         State::north,
         Reading::magneticField,
         {0, 0, -1},
         {0, -20, -40},
         "180",
         Needle::magneticField,
         {0, -20, 0},
         0.0f},
        {"north, ahead right",
         State::magnetometerAbsolute,
         State::north,
         Reading::magneticField,
         {0, 0, -1},
         {14.142f, 14.142f, -40},
         "315",
         Needle::magneticField,
         {14.142f, 14.142f, 0},
         0.0f},
        {"north, along gravity",
         State::magnetometerAbsolute,
         State::north,
         Reading::magneticField,
         {0, 0, -1},
         {0, 0, -40},
         "90",
         Needle::magneticField,
         {0, 0, 0},
         0.0f},
        {"nothing from the field in acceleration modes",
         State::accelerationAbsolute,
         State::magnitude,
         Reading::magneticField,
         {},
         {1, 2, 3},
         nullptr,
         Needle::none,
         {},
         std::nullopt},
        {"nothing from acceleration in field strength",
         State::magnetometerAbsolute,
         State::fieldStrength,
         Reading::acceleration,
         {1, 2, 3},
         {},
         nullptr,
         Needle::none,
         {},
         std::nullopt},
        {"nothing from acceleration in magnetometer relative",
         State::magnetometerRelative,
         0,
         Reading::acceleration,
         {1, 2, 3},
         {},
         nullptr,
         Needle::none,
         {},
         std::nullopt},
        {"no such magnetic sub-mode",
         State::magnetometerAbsolute,
         3,
         Reading::magneticField,
         {},
         {1, 2, 3},
         nullptr,
         Needle::none,
         {},
         std::nullopt},
        {"no such mode",
         4,
         0,
         Reading::magneticField,
         {},
         {1, 2, 3},
         nullptr,
         Needle::none,
         {},
         std::nullopt},
        {"components not numbers",
         State::accelerationAbsolute,
         State::magnitude,
         Reading::acceleration,
         {nan, 3, nan},
         {},
         "3.00",
         Needle::acceleration,
         {0, -3, 0},
         1.0f},
    };
    // Needle and full scale are checked for every case; the text only where one is given.
    for (const Case &c : cases) {
        const State state = stateOf(c);
        // The sign preference -1.0 is the default, which turns the absolute red needle against the
        // reading.
        const ReadingPresentation presentation =
            c.reading == Reading::acceleration ? ReadingPresentation::ofAcceleration(state, -1.0)
                                               : ReadingPresentation::ofMagneticField(state);
        // A null text means the presentation must carry no value at all, not an empty or
        // placeholder string.
        if (c.text == nullptr) {
            EXPECT_FALSE(presentation.value.has_value()) << c.name;
        } else {
            // ASSERT rather than EXPECT so that the dereference below never reads an empty
            // optional; a failure here ends the whole test and skips the remaining cases.
            ASSERT_TRUE(presentation.value.has_value()) << c.name;
            EXPECT_EQ(VisualizerMath::indicatorText(*presentation.value, presentation.precision),
                      c.text)
                << c.name;
        }
        EXPECT_EQ(presentation.needle, c.needle) << c.name;
        EXPECT_EQ(presentation.fullScale, c.fullScale) << c.name;
        // A needle of none leaves the direction unchecked. Otherwise each axis must match within
        // 1e-3, which absorbs float rounding in values such as 14.142.
        if (c.needle != Needle::none) {
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(presentation.direction[axis], c.direction[axis], 1e-3)
                    << c.name << ", axis " << axis;
            }
        }
    }
}

// With the reading {0, -1, 0}, a preference of 1.0 keeps the direction and -1.0 negates it, but
// only in accelerationAbsolute. In accelerationRelative the compensation {0, 0.25, 0} turns the
// same reading into {0, -0.75, 0} even with -1.0, read out as "0.75" with length limit 1.
TEST(ReadingPresentationTest, SignPreferenceTurnsOnlyTheAbsoluteRedNeedle) {
    State state;
    state.mode = State::accelerationAbsolute;
    state.takeAcceleration(0, -1, 0);
    EXPECT_EQ(ReadingPresentation::ofAcceleration(state, 1.0).direction, (FloatVector{0, -1, 0}));
    EXPECT_EQ(ReadingPresentation::ofAcceleration(state, -1.0).direction, (FloatVector{0, 1, 0}));

    state.mode = State::accelerationRelative;
    state.accelerationCompensation = {0, 0.25, 0};
    const ReadingPresentation relative = ReadingPresentation::ofAcceleration(state, -1.0);
    EXPECT_EQ(relative.direction, (FloatVector{0, -0.75f, 0}));
    EXPECT_EQ(VisualizerMath::indicatorText(*relative.value, relative.precision), "0.75");
    EXPECT_EQ(relative.lengthLimit, 1.0f);
}

// The calls must come in this order: readings taken while pressed become the zero point, and later
// readings are shown relative to it.
TEST(ReadingPresentationTest, RelativeModesShowTheDifferenceFromTheZeroPoint) {
    State state;
    state.mode = State::magnetometerRelative;
    // Set before the reading so that {30, 0, 40} is taken as the zero point: read-out "0.0", with
    // full scale and length limit 50, that point's length.
    state.subModeArea.pressed = true;
    // While the sub-mode button is held every reading is the new zero point.
    state.takeMagneticField(30, 0, 40);
    ReadingPresentation held = ReadingPresentation::ofMagneticField(state);
    EXPECT_EQ(VisualizerMath::indicatorText(*held.value, held.precision), "0.0");
    EXPECT_EQ(held.fullScale, 50.0f);
    EXPECT_EQ(held.lengthLimit, 50.0f);

    // Released before the next reading, or {33, 4, 40} would become the zero point too. Instead it
    // gives {33, 4, 40} - {30, 0, 40} = {3, 4, 0}, length 5, shown "5.0".
    state.subModeArea.pressed = false;
    state.takeMagneticField(33, 4, 40);
    const ReadingPresentation moved = ReadingPresentation::ofMagneticField(state);
    EXPECT_EQ(VisualizerMath::indicatorText(*moved.value, moved.precision), "5.0");
    EXPECT_EQ(moved.direction, (FloatVector{3, 4, 0}));

    // Switching to relative acceleration while pressed takes {0.1, -0.9, 0.3} as its own zero
    // point, so the read-out is "0.00", with two decimals where the field showed one.
    state.mode = State::accelerationRelative;
    state.subModeArea.pressed = true;
    state.takeAcceleration(0.1f, -0.9f, 0.3f);
    held = ReadingPresentation::ofAcceleration(state, -1.0);
    EXPECT_EQ(VisualizerMath::indicatorText(*held.value, held.precision), "0.00");
}

// Only magneticSubMode is set here; the heading is the read-out's angle turned by the device's
// tilt.
TEST(ReadingPresentationTest, NorthFollowsTheHeadingWithTheTilt) {
    State state;
    state.magneticSubMode = State::north;
    // Flat: no tilt, and the heading equals the read-out's angle.
    state.takeAcceleration(0, 0, -1);
    state.takeMagneticField(20, 0, -40);
    EXPECT_EQ(ReadingPresentation::ofMagneticField(state).heading, 270.0f);
    // On its right edge, field out of the back: heading 0, turned by the tilt of 90.
    state.takeAcceleration(1, 0, 0);
    state.takeMagneticField(5, 0, -20);
    const ReadingPresentation upright = ReadingPresentation::ofMagneticField(state);
    EXPECT_EQ(VisualizerMath::indicatorText(*upright.value, upright.precision), "0");
    ASSERT_TRUE(upright.heading.has_value());
    EXPECT_NEAR(*upright.heading, 90.0f, 1e-4);
    // Other modes have no heading.
    state.magneticSubMode = State::fieldStrength;
    // Any sub-mode other than north leaves the heading empty.
    EXPECT_FALSE(ReadingPresentation::ofMagneticField(state).heading.has_value());
}

} // namespace
