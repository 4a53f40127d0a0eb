// The device's motion sensors as the sensor driver sees them: an accelerometer, device motion
// (rotation rate, attitude, gravity) and the magnetometer's heading, each started with an
// interval and a handler and stopped again. Back ends (the simulated device, recorded files,
// the kernel's IIO sensors) sit behind this one interface and are chosen at start-up.
//
// Handlers run on a thread of the source, never on the caller's, and the runs of one stream
// never overlap. Stopping never waits for a handler that is running: the handler may be blocked
// on a lock the stopping thread holds. A handler may therefore still be called once while its
// stop is under way; threads are joined when the source is destroyed.
#pragma once

#include <functional>

namespace platform::motion {

struct Vector3 {
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const Vector3 &) const = default;
};

// The largest value of an axis that any sensor can give, in the units below: a billion g,
// microtesla or radians a second are beyond any sensor by far. A source that meets more drops
// the sample; the sensor device drops such readings of any source.
constexpr double largestAxisValue = 1e9;

// Times are seconds since the system booted (CLOCK_BOOTTIME), as the samples were taken.
struct AccelerometerSample {
    Vector3 acceleration; // in g, device axes
    double timestamp = 0;
    bool operator==(const AccelerometerSample &) const = default;
};

struct DeviceMotionSample {
    Vector3 rotationRate; // radians per second about the device axes
    double yaw = 0;       // attitude, radians
    double pitch = 0;
    double roll = 0;
    Vector3 gravity; // in g, device axes
    double timestamp = 0;
    bool operator==(const DeviceMotionSample &) const = default;
};

struct HeadingSample {
    Vector3 field;              // raw geomagnetic field in microtesla, device axes
    double magneticHeading = 0; // degrees from magnetic north
    double trueHeading = 0;     // degrees from true north
    double headingAccuracy = 0; // degrees; negative when not valid
    double timestamp = 0;
    bool operator==(const HeadingSample &) const = default;
};

class MotionSource {
public:
    using AccelerometerHandler = std::function<void(const AccelerometerSample &)>;
    using DeviceMotionHandler = std::function<void(const DeviceMotionSample &)>;
    using HeadingHandler = std::function<void(const HeadingSample &)>;

    virtual ~MotionSource() = default;

    // A short name for logs and the command line ("simulated", "iio", "replay").
    virtual const char *name() const = 0;
    virtual bool isAccelerometerAvailable() const = 0;
    virtual bool isDeviceMotionAvailable() const = 0;
    virtual bool isHeadingAvailable() const = 0;

    // A start replaces a running stream's interval and handler. Intervals are in seconds.
    virtual void startAccelerometerUpdates(double interval, AccelerometerHandler handler) = 0;
    virtual void stopAccelerometerUpdates() = 0;
    virtual void startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) = 0;
    virtual void stopDeviceMotionUpdates() = 0;
    virtual void startHeadingUpdates(double interval, HeadingHandler handler) = 0;
    virtual void stopHeadingUpdates() = 0;
};

} // namespace platform::motion
