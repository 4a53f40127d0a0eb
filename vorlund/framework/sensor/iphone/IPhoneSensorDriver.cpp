// Source samples into sensor readings, and the device's requests into source calls.
#include "vorlund/framework/sensor/iphone/IPhoneSensorDriver.h"

#include "platform/location/ImpossibleLocation.h"
#include "platform/log/SystemLog.h"
#include "vorlund/MValue.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/Gyrometer.h"
#include "vorlund/framework/sensor/Location.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/SensorDevice.h"
#include "vorlund/framework/sensor/SensorDeviceSensorInputMetaData.h"
#include "vorlund/framework/sensor/SensorPreferences.h"
#include "vorlund/metaobject/MetaObjectStore.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <ctime>
#include <limits>
#include <sys/time.h>

namespace vorlund::sensor {
namespace {

// A source drops (and says) the readings beyond its limit that the sensor device would drop.
static_assert(double(SensorDeviceSensorInputMetaData::largestReading) ==
              platform::motion::largestAxisValue);

constexpr int64_t microsecondsPerSecond = 1000000;

int64_t microsecondsOf(const timespec &time) {
    return int64_t(time.tv_sec) * microsecondsPerSecond + time.tv_nsec / 1000;
}

MDateTime dateTimeOf(int64_t microseconds) {
    return {int32_t(microseconds / microsecondsPerSecond),
            int32_t(microseconds % microsecondsPerSecond)};
}

MDateTime wallClock() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return {int32_t(now.tv_sec), int32_t(now.tv_usec)};
}

// Both clocks read back to back: the boot moment on the wall clock, to the microsecond.
MDateTime readBootTime() {
    timespec wall{};
    timespec boot{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return dateTimeOf(microsecondsOf(wall) - microsecondsOf(boot));
}

// Whether the object went into the store (and so has to come out again).
bool wasPut(const MetaObject &input) {
    return !input.getReference().type.empty() && input.getInstanceId() != 0;
}

} // namespace

// The block of four device-motion samples that one gyrometer reading averages. Made at every
// start of device motion and owned by that start's handler, so that a handler still running
// from an earlier start never shares it.
struct IPhoneSensorDriver::DeviceMotionBlock {
    int32_t received = 0;
    std::array<platform::motion::Vector3, 4> rates;
    std::array<double, 4> times{};
};

IPhoneSensorDriver::IPhoneSensorDriver(std::shared_ptr<platform::motion::MotionSource> motion,
                                       std::shared_ptr<platform::location::LocationSource> location,
                                       MainThreadStream::Post postToMainThread)
    : _motion(std::move(motion)), _location(std::move(location)), _bootTime(readBootTime()),
      _headingStream(postToMainThread), _locationStream(postToMainThread) {
    assert(_motion);
}

IPhoneSensorDriver::~IPhoneSensorDriver() {
    _motion->stopAccelerometerUpdates();
    _motion->stopDeviceMotionUpdates();
    _motion->stopHeadingUpdates();
    if (_location) {
        _location->stopUpdatingLocation();
    }
}

MDateTime IPhoneSensorDriver::motionTime(const MDateTime &bootTime, double sinceBoot) {
    const int64_t boot = int64_t(bootTime.seconds) * microsecondsPerSecond + bootTime.usec;
    return dateTimeOf(boot + int64_t(sinceBoot * double(microsecondsPerSecond)));
}

double IPhoneSensorDriver::meanRate(const std::array<double, 4> &rates,
                                    const std::array<double, 4> &times) {
    // Samples that share one time, or come out of order, give no weights to go by (the span
    // would be 0, or some weights negative): then each sample counts alike.
    const bool ordered = times[0] <= times[1] && times[1] <= times[2] && times[2] <= times[3];
    if (!ordered || !(times[3] > times[0])) {
        return (rates[0] + rates[1] + rates[2] + rates[3]) / 4;
    }
    return ((rates[0] + rates[1]) * (times[1] - times[0]) +
            (rates[1] + rates[2]) * (times[2] - times[1]) +
            (rates[2] + rates[3]) * (times[3] - times[2])) *
           0.5 / (times[3] - times[0]);
}

double IPhoneSensorDriver::interval() const {
    return 1.0 / double(_device->getDefaultSensorRate());
}

void IPhoneSensorDriver::enableDriver() {
    assert(_device);
    _gyrometerStarted = false;
    _accelerometerStarted = false;
    _gravityStarted = false;
    _deviceMotionUsers = 0;
    _hasGyro = _motion->isDeviceMotionAvailable();
    const auto preferences = _device->getContext()->getPreferencesDevice();
    *_useGyroEnhancedAccelerometerInput =
        _hasGyro &&
        preferences->getPreference(SensorPreferences::accelerometerSource, MValue(int32_t(0)))
                .getInteger() == SensorPreferences::gravitySource;

    const auto store = _device->getStore();
    const float rate = _device->getDefaultSensorRate();
    // The accelerometer input always: the program has no instrument without it.
    _accelerometerInput.sensorRate = rate;
    store->put(_accelerometerInput);
    if (const auto record = _device->inputMetaData(_accelerometerInput.getReference())) {
        record->loadInputCalibration(_device->getContext());
    }
    if (_location && _location->isLocationServicesEnabled()) {
        _locationInput.desiredAccuracy = 1.0f;
        store->put(_locationInput);
    }
    if (_motion->isHeadingAvailable()) {
        _magneticFieldInput.sensorRate = rate;
        store->put(_magneticFieldInput);
        if (const auto record = _device->inputMetaData(_magneticFieldInput.getReference())) {
            record->setSmoothingFactor(0.5f);
        }
    }
    if (_hasGyro) {
        _gyrometerInput.sensorRate = rate;
        store->put(_gyrometerInput);
    }
}

void IPhoneSensorDriver::disableDriver() {
    // Removing an input removes its reading objects, and the device stops their sensors.
    const auto store = _device->getStore();
    for (MetaObject *input : std::initializer_list<MetaObject *>{
             &_accelerometerInput, &_magneticFieldInput, &_gyrometerInput, &_locationInput}) {
        if (wasPut(*input)) {
            store->remove(*input);
        }
    }
    if (_location) {
        _location->stopUpdatingLocation();
    }
    _locationStream.stop();
    _deviceMotionUsers = 0;
    _gyrometerStarted = false;
    _gravityStarted = false;
    _motion->stopDeviceMotionUpdates();
}

void IPhoneSensorDriver::startUpdatingAccelerometer(const Reference &input) {
    if (_accelerometerStarted) {
        return;
    }
    _accelerometerStarted = true;
    const auto preferences = _device->getContext()->getPreferencesDevice();
    *_useGyroEnhancedAccelerometerInput =
        _hasGyro &&
        preferences->getPreference(SensorPreferences::accelerometerSource, MValue(int32_t(0)))
                .getInteger() == SensorPreferences::gravitySource;
    if (*_useGyroEnhancedAccelerometerInput) {
        _gravityStarted = true;
        acquireDeviceMotion();
        return;
    }
    SensorDevice *device = _device;
    _motion->startAccelerometerUpdates(
        interval(), [device, input](const platform::motion::AccelerometerSample &sample) {
            Accelerometer reading;
            reading.timestamp = wallClock();
            reading.x = float(sample.acceleration.x);
            reading.y = float(sample.acceleration.y);
            reading.z = float(sample.acceleration.z);
            device->updateSensorInput(input, reading, true, true);
        });
}

void IPhoneSensorDriver::stopUpdatingAccelerometer(const Reference &) {
    if (!_accelerometerStarted) {
        return;
    }
    _accelerometerStarted = false;
    _motion->stopAccelerometerUpdates();
    // Only the accelerometer's own use of device motion ends: the gyrometer keeps its readings.
    if (_gravityStarted) {
        _gravityStarted = false;
        releaseDeviceMotion();
    }
}

void IPhoneSensorDriver::startUpdatingGyrometer(const Reference &) {
    if (_gyrometerStarted) {
        return;
    }
    _gyrometerStarted = true;
    acquireDeviceMotion();
}

void IPhoneSensorDriver::stopUpdatingGyrometer(const Reference &) {
    if (!_gyrometerStarted) {
        return;
    }
    _gyrometerStarted = false;
    releaseDeviceMotion();
}

void IPhoneSensorDriver::acquireDeviceMotion() {
    if (_deviceMotionUsers++ > 0) {
        return;
    }
    SensorDevice *device = _device;
    const Reference gyrometer = _gyrometerInput.getReference();
    const Reference accelerometer = _accelerometerInput.getReference();
    const auto gravity = _useGyroEnhancedAccelerometerInput;
    const MDateTime bootTime = _bootTime;
    auto block = std::make_shared<DeviceMotionBlock>();
    _motion->startDeviceMotionUpdates(
        interval(), [=](const platform::motion::DeviceMotionSample &sample) {
            const int32_t k = block->received % 4;
            ++block->received;
            block->rates[k] = sample.rotationRate;
            block->times[k] = sample.timestamp;
            if (k != 3) {
                return;
            }
            const auto &r = block->rates;
            Gyrometer rotation;
            rotation.timestamp = motionTime(bootTime, sample.timestamp);
            rotation.x = float(meanRate({r[0].x, r[1].x, r[2].x, r[3].x}, block->times));
            rotation.y = float(meanRate({r[0].y, r[1].y, r[2].y, r[3].y}, block->times));
            rotation.z = float(meanRate({r[0].z, r[1].z, r[2].z, r[3].z}, block->times));
            rotation.yaw = float(sample.yaw);
            rotation.pitch = float(sample.pitch);
            rotation.roll = float(sample.roll);
            device->updateSensorInput(gyrometer, rotation, false, false);
            if (gravity->load()) {
                Accelerometer acceleration;
                acceleration.timestamp = rotation.timestamp;
                acceleration.x = float(sample.gravity.x);
                acceleration.y = float(sample.gravity.y);
                acceleration.z = float(sample.gravity.z);
                device->updateSensorInput(accelerometer, acceleration, false, true);
            }
        });
}

void IPhoneSensorDriver::releaseDeviceMotion() {
    assert(_deviceMotionUsers > 0);
    if (--_deviceMotionUsers == 0) {
        _motion->stopDeviceMotionUpdates();
    }
}

void IPhoneSensorDriver::startUpdatingMagneticField(const Reference &input) {
    if (!_motion->isHeadingAvailable()) {
        return;
    }
    SensorDevice *device = _device;
    _motion->startHeadingUpdates(
        interval(), _headingStream.start<platform::motion::HeadingSample>(
                        [device, input](const platform::motion::HeadingSample &sample) {
                            MagneticField field;
                            field.timestamp = wallClock();
                            field.x = float(sample.field.x);
                            field.y = float(sample.field.y);
                            field.z = float(sample.field.z);
                            field.heading = float(sample.magneticHeading);
                            field.trueHeading = float(sample.trueHeading);
                            field.accuracy = float(sample.headingAccuracy);
                            device->updateSensorInput(input, field, true, false);
                        }));
}

void IPhoneSensorDriver::stopUpdatingMagneticField(const Reference &) {
    if (_motion->isHeadingAvailable()) {
        _motion->stopHeadingUpdates();
        _headingStream.stop();
    }
}

void IPhoneSensorDriver::startUpdatingLocation(const Reference &input) {
    if (!_location) {
        return;
    }
    SensorDevice *device = _device;
    // A daemon may report faster than the main thread takes its fixes: only the latest counts.
    auto deliver = _locationStream.startLatest<platform::location::LocationSample>(
        [device, input](const platform::location::LocationSample &sample) {
            Location location;
            location.timestamp = wallClock();
            location.longitude = sample.longitude;
            location.latitude = sample.latitude;
            location.accuracy = sample.horizontalAccuracy;
            // The reading's seven doubles have no place for "not known" but not a number; the
            // vertical accuracy is negative then too, as readers of the reading expect.
            location.altitude = sample.altitude.value_or(std::numeric_limits<double>::quiet_NaN());
            location.altitudeAccuracy = sample.verticalAccuracy;
            location.speed = sample.speed;
            location.course = sample.course;
            device->updateSensorInputRaw(input, location);
        });
    // A location no place can have is dropped on the source's thread, before it could take the
    // place of a possible one on the way to the main thread; the first of a start is logged.
    _location->startUpdatingLocation(
        [deliver = std::move(deliver), logged = std::make_shared<std::atomic<bool>>(false)](
            const platform::location::LocationSample &sample) {
            if (const char *impossibility = platform::location::impossibilityOfLocation(sample)) {
                if (!logged->exchange(true)) {
                    platform::systemLog(platform::LogLevel::warning,
                                        "the location source reports a fix with %s; such fixes "
                                        "are dropped",
                                        impossibility);
                }
                return;
            }
            deliver(sample);
        },
        [](const std::string &failure) {
            // The source's own words say what failed.
            platform::systemLog(platform::LogLevel::error, "location error - restarting: %s",
                                failure.c_str());
        });
}

void IPhoneSensorDriver::stopUpdatingLocation(const Reference &) {
    if (_location) {
        _location->stopUpdatingLocation();
        _locationStream.stop();
    }
}

} // namespace vorlund::sensor
