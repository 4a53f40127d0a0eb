// The processing of one input's readings: loading the calibration, the six-direction blend, both
// smoothing tables at each of their edges, the orientation turns, and the samples and factors
// that would break the filter.
#include "vorlund/framework/sensor/SensorDeviceSensorInputMetaData.h"

#include "tests/support/SensorStoreFixture.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/SensorPreferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

using namespace vorlund;
using namespace vorlund::sensor;

namespace {

using Axis = SensorDeviceSensorInputMetaData::Axis;
using Orientation = SensorDeviceSensorInputMetaData::Orientation;

// These two values feed the loader and the filter samples no sensor gives, and check that
// setSmoothingFactor turns them away.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A few of the eighteen calibration preferences.
constexpr MUniqueId offsetX0 = static_cast<MUniqueId>(0xf4314009dda30ccfull);
constexpr MUniqueId offsetY4 = static_cast<MUniqueId>(0xe2817c7e3d62d967ull);
constexpr MUniqueId offsetZ5 = static_cast<MUniqueId>(0xeefb5dfcab2ae1f5ull);
constexpr MUniqueId scaleX4 = static_cast<MUniqueId>(0x9672fbcc6ddb7326ull);
constexpr MUniqueId scaleY2 = static_cast<MUniqueId>(0xb0042ce79a394e44ull);
constexpr MUniqueId scaleZ1 = static_cast<MUniqueId>(0xce451a8e31bbb184ull);
// offsetX1 and scaleZ0 are stored within their bounds in the loading test, so they show which
// values the load leaves unwritten.
constexpr MUniqueId offsetX1 = static_cast<MUniqueId>(0xfe5a7d5b136f2539ull);
constexpr MUniqueId scaleZ0 = static_cast<MUniqueId>(0xecde35959619f434ull);

// Tests that loop over cases replace `record` with a new one, so no filter or calibration state
// carries from one case into the next.
class SensorDeviceSensorInputMetaDataTest : public testsupport::SensorStoreFixture {
protected:
    // Runs one sample through the record and gives back what the reading left with.
    Axis process(const Axis &sample, bool smooth, bool calibrate,
                 const Orientation &orientation = {}) {
        Accelerometer reading;
        reading.x = sample[0];
        reading.y = sample[1];
        reading.z = sample[2];
        // Every sample sent through here is meant to be accepted; the dropped-sample test calls
        // processSensorReading itself to see it return false.
        EXPECT_TRUE(record->processSensorReading(reading, smooth, calibrate, orientation));
        return {reading.x, reading.y, reading.z};
    }
    // All pairs reach the preference store before the single load, so the load sees them together;
    // values from an earlier case stay in the store unless a test resets them.
    void loadCalibration(const std::vector<std::pair<MUniqueId, float>> &stored) {
        for (const auto &[id, value] : stored) {
            setPreference(id, MValue(value));
        }
        record->loadInputCalibration(context);
    }

    // Held by pointer so a test can swap in a fresh record while the fixture's store and context
    // stay the same.
    std::unique_ptr<SensorDeviceSensorInputMetaData> record =
        std::make_unique<SensorDeviceSensorInputMetaData>();
};

// The argument is evaluated once into a copy, so passing process(...) runs exactly one sample; the
// do-while makes the macro one statement.
#define EXPECT_AXIS(actual, ex, ey, ez)                                                            \
    do {                                                                                           \
        const Axis value = (actual);                                                               \
        EXPECT_FLOAT_EQ(value[0], ex);                                                             \
        EXPECT_FLOAT_EQ(value[1], ey);                                                             \
        EXPECT_FLOAT_EQ(value[2], ez);                                                             \
    } while (false)

// The cases show the bounds the load clamps to: offsets to ±0.3 and scales to [0.7, 1.3], with NaN
// becoming 0 for an offset and 1 for a scale.
TEST_F(SensorDeviceSensorInputMetaDataTest, LoadingClampsEveryValueAndWritesBackTheChanged) {
    for (const auto &[id, value] : std::vector<std::pair<MUniqueId, float>>{{offsetX0, 0.5f},
                                                                            {offsetY4, -0.5f},
                                                                            {offsetZ5, nan},
                                                                            {scaleX4, 0.2f},
                                                                            {scaleY2, 1.5f},
                                                                            {scaleZ1, nan},
                                                                            {offsetX1, 0.1f},
                                                                            {scaleZ0, 0.9f}}) {
        setPreference(id, MValue(value));
    }
    // From here on the device records what the load writes.
    auto &device = dynamic_cast<testsupport::InMemoryPreferencesDevice &>(preferences());
    // Emptying the set first leaves writtenBack holding only the ids this one load stores.
    device.stored.clear();
    record->loadInputCalibration(context);
    const std::set<MUniqueId> writtenBack = device.stored;
    // Each case pairs a preference id with the field as read right after the load, the value it
    // must hold, and whether the load must store it again.
    const struct {
        MUniqueId id;
        float field;
        float expected;
        bool writtenBack;
    } cases[] = {
        {offsetX0, record->getOffsetX()[0], 0.3f, true},
        {offsetY4, record->getOffsetY()[4], -0.3f, true},
        {offsetZ5, record->getOffsetZ()[5], 0.0f, true},
        {scaleX4, record->getScaleX()[4], 0.7f, true},
        {scaleY2, record->getScaleY()[2], 1.3f, true},
        {scaleZ1, record->getScaleZ()[1], 1.0f, true},
        // Within the bounds: stored already, nothing to write.
        {offsetX1, record->getOffsetX()[1], 0.1f, false},
        {scaleZ0, record->getScaleZ()[0], 0.9f, false},
        // Never stored: the defaults, not written.
        {static_cast<MUniqueId>(0xc04d7bffae996b56ull), record->getScaleX()[5], 1.0f, false},
        {static_cast<MUniqueId>(0x882b9dacc7444efeull), record->getOffsetX()[3], 0.0f, false},
    };
    for (const auto &c : cases) {
        EXPECT_FLOAT_EQ(c.field, c.expected) << std::hex << c.id;
        EXPECT_EQ(writtenBack.count(c.id), c.writtenBack ? 1u : 0u) << std::hex << c.id;
        // A written-back value must also be what the store now holds, so the next load reads the
        // clamped value.
        if (c.writtenBack) {
            EXPECT_FLOAT_EQ(preferences().getPreference(c.id, MValue()).getFloat(), c.expected)
                << std::hex << c.id;
        }
    }
    // Fields no preference loads keep their defaults.
    EXPECT_FLOAT_EQ(record->getScaleX()[0], 1.0f);
    // OffsetZ[0] keeps its default of 0.0f because no preference loads it.
    EXPECT_FLOAT_EQ(record->getOffsetZ()[0], 0.0f);
}

TEST_F(SensorDeviceSensorInputMetaDataTest, CalibrationBlendsTheDirectionsTheReadingPointsAlong) {
    const struct {
        const char *what;
        std::vector<std::pair<MUniqueId, float>> stored;
        Axis reading;
        Axis expected;
    } cases[] = {
        {"default calibration leaves a reading", {}, {1, 2, 3}, {1, 2, 3}},
        {"no direction takes part", {}, {0, 0, 0}, {0, 0, 0}},
        {"d4 alone, weight 1", {{offsetY4, 0.1f}}, {1, 0, 0}, {1, 0.1f, 0}},
        {"d3 and d4 by halves", {}, {1, 1, 0}, {1, 1, 0}},
        {"a scale along d4", {{scaleX4, 1.2f}}, {1, 0, 0}, {1.2f, 0, 0}},
        // d4 weighs 1.2² = 1.44 against d3's 1: SX = (1.44 × 1.2 + 1) / 2.44.
        {"a scale blended with d3", {{scaleX4, 1.2f}}, {1, 1, 0}, {2.728f / 2.44f, 1, 0}},
        {"the downward direction d0", {{offsetX0, 0.2f}}, {0, 0, -1}, {0.2f, 0, -1}},
        // The offset moves the reading off d4 (p = -0.1): only d5 is left, which has none.
        {"an offset across d5", {{offsetZ5, 0.25f}}, {-1, 0, 0}, {-1, 0, 0.25f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new record per case keeps the previous case's calibration out of the load.
        record = std::make_unique<SensorDeviceSensorInputMetaData>();
        loadCalibration(c.stored);
        EXPECT_AXIS(process(c.reading, false, true), c.expected[0], c.expected[1], c.expected[2]);
        // Stored ids go back to neutral values so the next case's load does not see them: scaleX4,
        // the only scale used here, goes to 1, and the offsets go to 0.
        for (const auto &[id, value] : c.stored) {
            setPreference(id, MValue(id == scaleX4 ? 1.0f : 0.0f));
        }
    }
}

// The offset is loaded but calibrate is off, so the output, the filter and the last raw sample all
// equal the input.
TEST_F(SensorDeviceSensorInputMetaDataTest, WithoutCalibrateOrSmoothTheFilterTakesTheReading) {
    loadCalibration({{offsetY4, 0.1f}});
    EXPECT_AXIS(process({1, 0, 0}, false, false), 1, 0, 0);
    EXPECT_AXIS(record->getFiltered(), 1, 0, 0);
    EXPECT_AXIS(record->getLastRaw(), 1, 0, 0);
}

// From a filter at 0 every step of size n gives n × weight.
TEST_F(SensorDeviceSensorInputMetaDataTest, SmoothingWeightsAtEveryEdgeOfBothTables) {
    // Each weight is expected divided by step, taken on a band's edge and inside the next band
    // down. For example, adaptive 0.07 gives 0.014 / 0.07 = 0.2, the same as at 0.1. Adaptive
    // 0.015 gives 0.00045 / 0.015 = 0.03, which is 2 × 0.015.
    const struct {
        bool adaptive;
        float step;
        float expected;
    } cases[] = {
        {true, 1.5f, 1.5f},        // > 1: weight 1
        {true, 1.0f, 0.4f},        // = 1: 0.4
        {true, 0.5f, 0.2f},        //
        {true, 0.1f, 0.02f},       // = 0.1: 0.2
        {true, 0.07f, 0.014f},     //
        {true, 0.05f, 0.005f},     // = 0.05: 0.1
        {true, 0.03f, 0.003f},     //
        {true, 0.02f, 0.0008f},    // = 0.02: 2d
        {true, 0.015f, 0.00045f},  //
        {true, 0.01f, 0.0004f},    // = 0.01: 4d
        {true, 0.005f, 0.0001f},   //
        {false, 0.2f, 0.02f},      // > 0.1: 0.1
        {false, 0.1f, 0.01f},      // = 0.1: d
        {false, 0.05f, 0.0025f},   //
        {false, 0.01f, 0.0001f},   // = 0.01: 0.01
        {false, 0.005f, 0.00005f}, //
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.adaptive ? "adaptive " : "three-step ") << c.step);
        // A fresh record per case starts the filter at 0, so each output is step × weight;
        // setAdaptiveSmoothing chooses which table applies.
        record = std::make_unique<SensorDeviceSensorInputMetaData>();
        record->setAdaptiveSmoothing(c.adaptive);
        // Negative steps take the same weights.
        EXPECT_AXIS(process({c.step, -c.step, 0}, true, false), c.expected, -c.expected, 0);
    }
}

TEST_F(SensorDeviceSensorInputMetaDataTest, SmoothingFromAFilledFilter) {
    record->setSmoothingFactor(0.5f);
    record->setAdaptiveSmoothing(false);
    // The unsmoothed sample fills the filter with 10, 10, 10, which the next step starts from.
    process({10, 10, 10}, false, false);
    // d = 10: weight 0.1 / 0.5 = 0.2, so 20 × 0.2 + 10 × 0.8.
    EXPECT_AXIS(process({20, 10, 0}, true, false), 12, 10, 8);
}

// With factor 0.5 the base weight 1 would become 2: a steady value of 3 would read 6, 0, 6, ...
TEST_F(SensorDeviceSensorInputMetaDataTest, TheSmoothingWeightNeverExceedsOne) {
    // The first sample moves 3 from a filter at 0, which needs weight 1 / 0.5; capped at 1, it
    // outputs 3. Later samples move 0 and keep 3.
    record->setSmoothingFactor(0.5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_AXIS(process({3, -3, 3}, true, false), 3, -3, 3);
    }
    // Below the cap the factor still divides: 0.4 / 0.5 = 0.8.
    EXPECT_AXIS(process({3.5f, -3, 3}, true, false), 3.4f, -3, 3);
}

// Each rejected factor throws std::invalid_argument and leaves the earlier factor of 0.5 in place.
TEST_F(SensorDeviceSensorInputMetaDataTest, TheSmoothingFactorMustBePositiveAndFinite) {
    record->setSmoothingFactor(0.5f);
    for (float factor : {0.0f, -1.0f, nan, infinity}) {
        EXPECT_THROW(record->setSmoothingFactor(factor), std::invalid_argument) << factor;
    }
    EXPECT_FLOAT_EQ(record->getSmoothingFactor(), 0.5f);
}

// A sample no sensor can give (not finite, or beyond any sensor's range: an acceleration of 1e20
// once came out calibrated as 0) is dropped, and the filter goes on from where it stood.
TEST_F(SensorDeviceSensorInputMetaDataTest, AnImpossibleSampleIsDroppedAndTheFilterGoesOn) {
    // largestReading is the edge: a sample 1 % beyond it is dropped, while the value itself
    // passes.
    constexpr float largest = SensorDeviceSensorInputMetaData::largestReading;
    // From a filter at 0 the step of 1.5 is over 1, so its weight is 1; with default calibration
    // the filter and last raw sample hold 1.5.
    process({1.5f, 1.5f, 1.5f}, true, true);
    for (const Axis &bad : {Axis{nan, 0, 0}, Axis{0, infinity, 0}, Axis{0, 0, -infinity},
                            Axis{1e20f, 0, 0}, Axis{0, -1e20f, 0}, Axis{0, 0, largest * 1.01f}}) {
        Accelerometer reading;
        reading.x = bad[0];
        reading.y = bad[1];
        reading.z = bad[2];
        // A NaN component never compares equal, so for the NaN case the unchanged-reading check is
        // replaced by the isnan test.
        EXPECT_FALSE(record->processSensorReading(reading, true, true, {})) << bad[0] << bad[1];
        EXPECT_TRUE((Axis{reading.x, reading.y, reading.z} == bad) || std::isnan(bad[0]));
        EXPECT_AXIS(record->getFiltered(), 1.5f, 1.5f, 1.5f);
        EXPECT_AXIS(record->getLastRaw(), 1.5f, 1.5f, 1.5f);
    }
    // The largest value passes calibration and the filter intact.
    EXPECT_AXIS(process({largest, -largest, 0}, false, true), largest, -largest, 0);
    // The next sample moves from where the filter stood (d = 1.5: weight 1).
    process({1.5f, 1.5f, 1.5f}, false, false);
    // The unsmoothed 1.5 sample has set the filter again, so this smoothed and calibrated sample
    // still comes out whole.
    EXPECT_AXIS(process({3, 3, 3}, true, true), 3, 3, 3);
}

// Orientation 1 maps (x, y) to (y, −x), 2 maps it to (−y, x), and 3 to (−x, −y); 7 and −1 leave
// the sample as it is. A swap adds one more turn like orientation 1, and z never changes.
TEST_F(SensorDeviceSensorInputMetaDataTest, OrientationTurnsXAndYThenTheAxisSwap) {
    const struct {
        int32_t orientation;
        bool swap;
        Axis expected;
    } cases[] = {
        {0, false, {1, 2, 3}},   {1, false, {2, -1, 3}}, {2, false, {-2, 1, 3}},
        {3, false, {-1, -2, 3}}, {7, false, {1, 2, 3}},  {-1, false, {1, 2, 3}},
        {0, true, {2, -1, 3}},   {1, true, {-1, -2, 3}}, {2, true, {1, 2, 3}},
        {3, true, {-2, 1, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << (c.swap ? " swapped" : ""));
        EXPECT_AXIS(process({1, 2, 3}, false, false, {c.orientation, c.swap}), c.expected[0],
                    c.expected[1], c.expected[2]);
        // The filter keeps sensor axes.
        EXPECT_AXIS(record->getFiltered(), 1, 2, 3);
    }
}

TEST_F(SensorDeviceSensorInputMetaDataTest, TheContextFormReadsTheOrientationPreferences) {
    setPreference(SensorPreferences::interfaceOrientation, MValue(int32_t(1)));
    setPreference(SensorPreferences::axisSwap, MValue(true));
    Accelerometer reading;
    reading.x = 1;
    reading.y = 2;
    reading.z = 3;
    // The context form reads orientation 1 and the swap from the preferences and gives the same
    // −1, −2, 3 as the explicit {1, true} case.
    EXPECT_TRUE(record->processSensorReading(context, &reading, false, false));
    EXPECT_AXIS((Axis{reading.x, reading.y, reading.z}), -1, -2, 3);
}

// The cases are ordered so the table flips on each one; a preference the record ignored would
// leave the previous value and fail.
TEST_F(SensorDeviceSensorInputMetaDataTest, EachSmoothingPreferenceSetsTheTableByItsOwnRule) {
    const struct {
        MUniqueId id;
        MValue value;
        bool adaptive;
    } cases[] = {
        {SensorPreferences::accelerometerSource, MValue(int32_t(2)), false},
        {SensorPreferences::accelerometerSource, MValue(int32_t(0)), true},
        {SensorPreferences::magnetometerSmoothing, MValue(false), false},
        {SensorPreferences::magnetometerSmoothing, MValue(true), true},
    };
    for (const auto &c : cases) {
        setPreference(c.id, c.value);
        // The call is made by hand here; the record reads the new value from the preferences it is
        // given.
        record->preferenceChanged(&preferences(), c.id);
        EXPECT_EQ(record->isAdaptiveSmoothing(), c.adaptive) << std::hex << c.id;
    }
    setPreference(SensorPreferences::interfaceOrientation, MValue(int32_t(0)));
    record->preferenceChanged(&preferences(), SensorPreferences::interfaceOrientation);
    // An orientation change must leave the adaptive table that the last case set.
    EXPECT_TRUE(record->isAdaptiveSmoothing());
}

} // namespace
