// Calibration, smoothing and orientation of one input's readings.
#include "vorlund/framework/sensor/SensorDeviceSensorInputMetaData.h"

#include "vorlund/MValue.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/sensor/Sensor3D.h"
#include "vorlund/framework/sensor/SensorPreferences.h"

#include <cassert>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace vorlund::sensor {
namespace {

using PerDirection = SensorDeviceSensorInputMetaData::PerDirection;
using Axis = SensorDeviceSensorInputMetaData::Axis;

// The unit vector of each calibration direction.
constexpr std::array<Axis, SensorDeviceSensorInputMetaData::directionCount> directions{{
    {0, 0, -1},
    {0, 0, 1},
    {0, -1, 0},
    {0, 1, 0},
    {1, 0, 0},
    {-1, 0, 0},
}};

// Offsets are kept within [-0.3, 0.3] and scales within [0.7, 1.3].
constexpr float offsetLimit = 0.3f;
constexpr float scaleLower = 0.7f;
constexpr float scaleUpper = 1.3f;

// NaN becomes 0, and other values are clamped. For example, 0.5 becomes 0.3 and -0.4 becomes -0.3.
float clampedOffset(float offset) {
    return std::isnan(offset) ? 0.0f : std::fmin(std::fmax(offset, -offsetLimit), offsetLimit);
}

// NaN becomes 1, and other values are clamped. For example, 1.5 becomes 1.3 and 0.5 becomes 0.7.
float clampedScale(float scale) {
    return std::isnan(scale) ? 1.0f : std::fmin(std::fmax(scale, scaleLower), scaleUpper);
}

// The base weight of a step of size d: large steps are followed at once, small ones slowly, so
// that the needle is steady at rest and quick when the device moves.
float adaptiveWeight(float d) {
    // For example, d = 0.5 gives 0.4, d = 0.015 gives 0.03 and d = 0.005 gives 0.02.
    if (d > 1.0f) {
        return 1.0f;
    }
    if (d > 0.1f) {
        return 0.4f;
    }
    if (d > 0.05f) {
        return 0.2f;
    }
    if (d > 0.02f) {
        return 0.1f;
    }
    if (d > 0.01f) {
        return 2 * d;
    }
    return 4 * d;
}

// The weight is the step size itself, bounded to [0.01, 0.1]. For example, d = 0.05 gives 0.05 and
// d = 0.5 gives 0.1.
float threeStepWeight(float d) {
    if (d > 0.1f) {
        return 0.1f;
    }
    if (d > 0.01f) {
        return d;
    }
    return 0.01f;
}

MSimpleSharedPointer<preferences::PreferencesDevice>
preferencesOf(const MSimpleSharedPointer<MApplicationContext> &context) {
    // Every caller needs the context to reach the preferences device.
    assert(context);
    return context->getPreferencesDevice();
}

} // namespace

// One calibration preference: the field it loads and whether it is a scale (default 1, clamped
// to [0.7, 1.3]) or an offset (default 0, clamped to [-0.3, 0.3]).
struct SensorDeviceSensorInputMetaData::CalibrationPreference {
    MUniqueId id;
    // A pointer to one of the per-direction arrays, which direction then indexes.
    PerDirection SensorDeviceSensorInputMetaData::*field;
    int direction;
    bool scale;
};

// Per direction the two offsets across it and the scale along it, row by row.
const std::array<SensorDeviceSensorInputMetaData::CalibrationPreference, 18> &
SensorDeviceSensorInputMetaData::calibrationPreferences() {
    using Self = SensorDeviceSensorInputMetaData;
    auto id = [](unsigned long long value) { return static_cast<MUniqueId>(value); };
    // The table is built once, on the first call, as a function-local static. It has 6 directions
    // with 3 entries each.
    static const std::array<CalibrationPreference, 18> table{{
        {id(0xf4314009dda30ccf), &Self::_offsetX, 0, false},
        {id(0x92de755e85e58589), &Self::_offsetY, 0, false},
        {id(0xecde35959619f434), &Self::_scaleZ, 0, true},
        {id(0xfe5a7d5b136f2539), &Self::_offsetX, 1, false},
        {id(0x9c87a04c1d1149a5), &Self::_offsetY, 1, false},
        {id(0xce451a8e31bbb184), &Self::_scaleZ, 1, true},
        {id(0xac0785b986d9e82a), &Self::_offsetX, 2, false},
        {id(0x8eb0c71d2bb8473c), &Self::_offsetZ, 2, false},
        {id(0xb0042ce79a394e44), &Self::_scaleY, 2, true},
        {id(0x882b9dacc7444efe), &Self::_offsetX, 3, false},
        {id(0xc682df76885c9c81), &Self::_offsetZ, 3, false},
        {id(0xacce3adf2272a9d2), &Self::_scaleY, 3, true},
        {id(0xe2817c7e3d62d967), &Self::_offsetY, 4, false},
        {id(0xf6e1b065f221db7c), &Self::_offsetZ, 4, false},
        {id(0x9672fbcc6ddb7326), &Self::_scaleX, 4, true},
        {id(0xe6a92682ef9b89c6), &Self::_offsetY, 5, false},
        {id(0xeefb5dfcab2ae1f5), &Self::_offsetZ, 5, false},
        {id(0xc04d7bffae996b56), &Self::_scaleX, 5, true},
    }};
    return table;
}

void SensorDeviceSensorInputMetaData::loadInputCalibration(
    const MSimpleSharedPointer<MApplicationContext> &context) {
    const auto preferences = preferencesOf(context);
    const auto &table = calibrationPreferences();
    // The values as stored are kept so that, after clamping, the changed ones can be found.
    std::vector<float> loaded(table.size());
    for (size_t index = 0; index < table.size(); ++index) {
        const auto &entry = table[index];
        const MValue stored =
            preferences->getPreference(entry.id, MValue(entry.scale ? 1.0f : 0.0f));
        loaded[index] = static_cast<float>(stored.getDouble());
        (this->*entry.field)[entry.direction] = loaded[index];
    }
    clampCalibration();
    // A value the clamping changed is stored back, so that the settings show what the
    // processing uses; the others are left alone, since every write costs a save.
    for (size_t index = 0; index < table.size(); ++index) {
        const auto &entry = table[index];
        const float used = (this->*entry.field)[entry.direction];
        // For example, a stored offset of 0.5 is used as 0.3 and written back, while a stored 0.2
        // is not written.
        if (!(used == loaded[index])) { // NaN is never equal: stored back as the clamped value
            preferences->setPreference(entry.id, MValue(used));
        }
    }
}

void SensorDeviceSensorInputMetaData::clampCalibration() {
    // Every field of every direction is clamped, including fields that no preference loads.
    for (int i = 0; i < directionCount; ++i) {
        _offsetX[i] = clampedOffset(_offsetX[i]);
        _offsetY[i] = clampedOffset(_offsetY[i]);
        _offsetZ[i] = clampedOffset(_offsetZ[i]);
        _scaleX[i] = clampedScale(_scaleX[i]);
        _scaleY[i] = clampedScale(_scaleY[i]);
        _scaleZ[i] = clampedScale(_scaleZ[i]);
    }
}

SensorDeviceSensorInputMetaData::Orientation SensorDeviceSensorInputMetaData::readOrientation(
    const MSimpleSharedPointer<MApplicationContext> &context) {
    const auto preferences = preferencesOf(context);
    Orientation orientation;
    // Both values are read at each call. The orientation defaults to 0 and the swap defaults to
    // off.
    orientation.orientation =
        preferences->getPreference(SensorPreferences::interfaceOrientation, MValue(int32_t(0)))
            .getInteger();
    orientation.axisSwap =
        preferences->getPreference(SensorPreferences::axisSwap, MValue(false)).getBoolean();
    return orientation;
}

bool SensorDeviceSensorInputMetaData::processSensorReading(
    const MSimpleSharedPointer<MApplicationContext> &context, MetaObject *reading, bool smooth,
    bool calibrate) {
    auto *sensorReading = dynamic_cast<Sensor3D *>(reading);
    // A reading without three axes passes untouched and counts as accepted.
    if (!sensorReading) {
        return true;
    }
    return processSensorReading(*sensorReading, smooth, calibrate, readOrientation(context));
}

bool SensorDeviceSensorInputMetaData::processSensorReading(Sensor3D &reading, bool smooth,
                                                           bool calibrate,
                                                           const Orientation &orientation) {
    const Axis raw{reading.x, reading.y, reading.z};
    for (float value : raw) {
        // The negated comparison also rejects NaN. A refused sample changes neither _lastRaw nor
        // the filter state.
        if (!(std::fabs(value) <= largestReading)) {
            return false;
        }
    }
    // The raw sample is kept before calibration, whichever steps run.
    _lastRaw = raw;
    const Axis value = calibrate ? this->calibrate(raw) : raw;
    if (smooth) {
        this->smooth(value);
    } else {
        // Without smoothing the filter jumps to the value, so a later smoothed sample starts from
        // here.
        _filtered = value;
    }

    const auto [fx, fy, fz] = _filtered;
    // With (fx, fy) = (1, 2), case 1 gives (2, -1), case 2 gives (-2, 1) and case 3 gives (-1,
    // -2). Any other value, 0 included, leaves x and y as they are, and z never changes.
    switch (orientation.orientation) {
    case 1:
        reading.x = fy;
        reading.y = -fx;
        break;
    case 2:
        reading.x = -fy;
        reading.y = fx;
        break;
    case 3:
        reading.x = -fx;
        reading.y = -fy;
        break;
    default:
        reading.x = fx;
        reading.y = fy;
        break;
    }
    reading.z = fz;
    // The swap applies after the orientation and maps (a, b) to (b, -a). For example, case 1 with
    // the swap turns (2, -1) into (-1, -2).
    if (orientation.axisSwap) {
        const float x = reading.x;
        reading.x = reading.y;
        reading.y = -x;
    }
    return true;
}

// Each direction whose corrected reading points along it takes part with the square of that
// component, so that a device lying between two calibrated positions blends both.
Axis SensorDeviceSensorInputMetaData::calibrate(const Axis &reading) const {
    const auto [x, y, z] = reading;
    std::array<float, directionCount> weights{};
    float sum = 0.0f;
    for (int i = 0; i < directionCount; ++i) {
        // The corrected component along direction i; only one term is nonzero, since each
        // direction is a unit axis. Only positive components take part.
        const float along = (x + _offsetX[i]) * _scaleX[i] * directions[i][0] +
                            (y + _offsetY[i]) * _scaleY[i] * directions[i][1] +
                            (z + _offsetZ[i]) * _scaleZ[i] * directions[i][2];
        if (along > 0.0f) {
            weights[i] = along * along;
            sum += weights[i];
        }
    }
    // Example with default calibration: a reading of (0, 0.6, 0.8) gives the +z direction weight
    // 0.64 and the +y direction weight 0.36. The sum is already 1, so nothing is divided. When no
    // direction points along the reading the sum is 0, every weight stays 0, and the result is (0,
    // 0, 0).
    if (sum != 1.0f && sum > 0.0f) {
        for (float &weight : weights) {
            weight /= sum;
        }
    }
    // The blended offsets and scales apply to the whole reading, not per direction.
    float ox = 0, oy = 0, oz = 0, sx = 0, sy = 0, sz = 0;
    for (int i = 0; i < directionCount; ++i) {
        if (weights[i] > 0.0f) {
            ox += weights[i] * _offsetX[i];
            oy += weights[i] * _offsetY[i];
            oz += weights[i] * _offsetZ[i];
            sx += weights[i] * _scaleX[i];
            sy += weights[i] * _scaleY[i];
            sz += weights[i] * _scaleZ[i];
        }
    }
    return {(x + ox) * sx, (y + oy) * sy, (z + oz) * sz};
}

void SensorDeviceSensorInputMetaData::smooth(const Axis &reading) {
    // The flag only picks the weight rule, so a relaxed load is enough when a preference callback
    // flips it from another thread.
    const bool adaptive = _adaptiveSmoothing.load(std::memory_order_relaxed);
    for (int axis = 0; axis < 3; ++axis) {
        const float n = reading[axis];
        const float f = _filtered[axis];
        const float d = std::fabs(n - f);
        const float base = adaptive ? adaptiveWeight(d) : threeStepWeight(d);
        // A weight above 1 would overshoot every step and make a steady value oscillate.
        const float alpha = std::fmin(base / _smoothingFactor, 1.0f);
        // The blend is computed in double and stored back as a float.
        _filtered[axis] = static_cast<float>(double(n * alpha) + double(f) * (1.0 - double(alpha)));
    }
}

void SensorDeviceSensorInputMetaData::setSmoothingFactor(float factor) {
    // The first test rejects zero, negative values and NaN, and the second rejects infinities.
    // When it throws, the old factor stays.
    if (!(factor > 0.0f) || !std::isfinite(factor)) {
        throw std::invalid_argument("smoothing factor must be positive and finite");
    }
    _smoothingFactor = factor;
}

void SensorDeviceSensorInputMetaData::preferenceChanged(preferences::PreferencesDevice *device,
                                                        const MUniqueId &id) {
    // The same rules as when the record is built; other ids are ignored.
    if (id == SensorPreferences::accelerometerSource) {
        setAdaptiveSmoothing(device->getPreference(id, MValue(int32_t(0))).getInteger() == 0);
    } else if (id == SensorPreferences::magnetometerSmoothing) {
        setAdaptiveSmoothing(device->getPreference(id, MValue(false)).getBoolean());
    }
}

} // namespace vorlund::sensor
