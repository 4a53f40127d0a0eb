// The processing record of one accelerometer or magnetic-field input: the calibration blended
// from six directions, the low-pass filter with its two weight tables, and the turn of x and y to
// the screen's orientation. The sensor device runs every reading of the input through it before
// copying the values into the reading objects.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/framework/PreferencesUpdateListener.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vorlund {
class MApplicationContext;
class MetaObject;
} // namespace vorlund

namespace vorlund::sensor {

class Sensor3D;

class SensorDeviceSensorInputMetaData : public preferences::PreferencesUpdateListener {
public:
    static constexpr int directionCount = 6;
    // The largest value of an axis that a reading can hold, in any unit of the inputs: a billion
    // g, a thousand tesla, a billion radians a second are beyond any sensor by far. Beyond it
    // the squares that calibration and the read-out take leave the float's range, and an
    // acceleration of 1e20 came out as 0.
    static constexpr float largestReading = 1e9f;
    using Axis = std::array<float, 3>;
    using PerDirection = std::array<float, directionCount>;

    // The two preferences that turn every processed reading, read once per reading.
    struct Orientation {
        int32_t orientation = 0;
        bool axisSwap = false;
    };

    // Loads, clamps and writes back the eighteen calibration preferences through the
    // process-wide preferences device (made through the context when there is none yet).
    void loadInputCalibration(const MSimpleSharedPointer<MApplicationContext> &context);

    // Processes a Sensor3D reading in place: calibration when asked, smoothing when asked
    // (else the filter takes the reading as it is), then the orientation preferences. Returns
    // false, leaving the reading and the filter untouched, for a sample with a value that is
    // not finite or beyond largestReading: one such sample would otherwise stay in the filter
    // for good. A reading of another class passes unchanged.
    bool processSensorReading(const MSimpleSharedPointer<MApplicationContext> &context,
                              MetaObject *reading, bool smooth, bool calibrate);
    // The same with the orientation already read, so that the caller can read the preferences
    // before it takes the locks of the reading path. Allocates nothing.
    bool processSensorReading(Sensor3D &reading, bool smooth, bool calibrate,
                              const Orientation &orientation);
    // The orientation preferences from the process-wide preferences device.
    static Orientation readOrientation(const MSimpleSharedPointer<MApplicationContext> &context);

    // Recomputes the smoothing table from the accelerometer source (adaptive for source 0) or
    // from the magnetometer smoothing setting; any other preference changes nothing.
    void preferenceChanged(preferences::PreferencesDevice *device, const MUniqueId &id) override;

    // The divisor of the smoothing weight (1 unless the driver sets it). Must be positive and
    // finite: throws std::invalid_argument otherwise and keeps the former factor.
    void setSmoothingFactor(float factor);
    float getSmoothingFactor() const { return _smoothingFactor; }
    void setAdaptiveSmoothing(bool adaptive) { _adaptiveSmoothing.store(adaptive); }
    bool isAdaptiveSmoothing() const { return _adaptiveSmoothing.load(); }

    // The last sample as delivered, and the filter state in sensor axes. Read them where
    // processing runs (under the sensor device's mutex) or when it has stopped.
    const Axis &getLastRaw() const { return _lastRaw; }
    const Axis &getFiltered() const { return _filtered; }

    // The calibration per direction d0 (0, 0, -1), d1 (0, 0, 1), d2 (0, -1, 0), d3 (0, 1, 0),
    // d4 (1, 0, 0), d5 (-1, 0, 0).
    const PerDirection &getOffsetX() const { return _offsetX; }
    const PerDirection &getOffsetY() const { return _offsetY; }
    const PerDirection &getOffsetZ() const { return _offsetZ; }
    const PerDirection &getScaleX() const { return _scaleX; }
    const PerDirection &getScaleY() const { return _scaleY; }
    const PerDirection &getScaleZ() const { return _scaleZ; }

private:
    struct CalibrationPreference;
    static const std::array<CalibrationPreference, 18> &calibrationPreferences();

    Axis calibrate(const Axis &reading) const;
    void smooth(const Axis &reading);
    void clampCalibration();

    float _smoothingFactor = 1.0f;
    // Written on the preference writer's thread while a sensor thread processes.
    std::atomic<bool> _adaptiveSmoothing{true};
    Axis _lastRaw{};
    Axis _filtered{};
    PerDirection _offsetX{};
    PerDirection _offsetY{};
    PerDirection _offsetZ{};
    PerDirection _scaleX{1, 1, 1, 1, 1, 1};
    PerDirection _scaleY{1, 1, 1, 1, 1, 1};
    PerDirection _scaleZ{1, 1, 1, 1, 1, 1};
};

} // namespace vorlund::sensor
