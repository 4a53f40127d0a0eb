// The platform end of the sensor device: it puts the inputs of the sensors the sources offer
// into the sensor store, turns the device's start and stop requests into source calls, and
// turns every source sample into a reading for the device. Device motion is reduced four to one
// (one gyrometer reading, and in gravity mode one accelerometer reading, per four samples).
//
// Threads: enable, disable, start and stop run on the main thread. Accelerometer and device-motion
// samples are handled on the sources' threads; heading and location samples are posted to the
// main run loop and handled there, and those that arrive after their stop are dropped. Device
// motion serves two users (the gyrometer and the accelerometer in
// gravity mode) and runs while either wants it.
#pragma once

#include "platform/location/LocationSource.h"
#include "platform/motion/MotionSource.h"
#include "vorlund/MDateTime.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/GyrometerInput.h"
#include "vorlund/framework/sensor/LocationInput.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/iphone/MainThreadStream.h"
#include "vorlund/framework/sensor/iphone/SensorDriver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vorlund::sensor {

class IPhoneSensorDriver : public SensorDriver {
public:
    // The sources are the driver's for its life; the location source may be the motion
    // source's own object (the simulated device is both), or empty for none. Heading and location
    // samples reach the main thread through postToMainThread (the program's main run loop).
    IPhoneSensorDriver(std::shared_ptr<platform::motion::MotionSource> motion,
                       std::shared_ptr<platform::location::LocationSource> location,
                       MainThreadStream::Post postToMainThread);
    // Stops every stream the driver started.
    ~IPhoneSensorDriver() override;

    void enableDriver() override;
    void disableDriver() override;

    void startUpdatingAccelerometer(const Reference &input) override;
    void stopUpdatingAccelerometer(const Reference &input) override;
    void startUpdatingMagneticField(const Reference &input) override;
    void stopUpdatingMagneticField(const Reference &input) override;
    void startUpdatingGyrometer(const Reference &input) override;
    void stopUpdatingGyrometer(const Reference &input) override;
    void startUpdatingLocation(const Reference &input) override;
    void stopUpdatingLocation(const Reference &input) override;

    // A source time (seconds since boot) as wall-clock time: the boot moment, taken once with
    // its microseconds, plus the time.
    static MDateTime motionTime(const MDateTime &bootTime, double sinceBoot);
    // The boot moment as wall-clock time.
    MDateTime getBootTime() const { return _bootTime; }

    // The trapezoid-rule mean of four rates over their time span; the plain mean when the times
    // span nothing or are out of order. Never NaN for finite rates.
    static double meanRate(const std::array<double, 4> &rates, const std::array<double, 4> &times);

private:
    struct DeviceMotionBlock;

    double interval() const;
    void acquireDeviceMotion();
    void releaseDeviceMotion();

    std::shared_ptr<platform::motion::MotionSource> _motion;
    std::shared_ptr<platform::location::LocationSource> _location;
    MDateTime _bootTime;

    bool _hasGyro = false;
    // Read by the device-motion handler on the source's thread, which may outlive the driver
    // when the source does.
    std::shared_ptr<std::atomic<bool>> _useGyroEnhancedAccelerometerInput =
        std::make_shared<std::atomic<bool>>(false);
    bool _accelerometerStarted = false;
    bool _gyrometerStarted = false;
    bool _gravityStarted = false;
    int _deviceMotionUsers = 0;

    MainThreadStream _headingStream;
    MainThreadStream _locationStream;

    AccelerometerInput _accelerometerInput;
    MagneticFieldInput _magneticFieldInput;
    GyrometerInput _gyrometerInput;
    LocationInput _locationInput;
};

} // namespace vorlund::sensor
