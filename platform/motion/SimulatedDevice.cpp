// The simulated device's motion and the worker that paces its samples.
#include "platform/motion/SimulatedDevice.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace platform::motion {
namespace {

constexpr double turnPeriod = 60;      // seconds per turn about the vertical
constexpr double rockPeriod = 7;       // seconds per rock about x
constexpr double rockAmplitude = 0.1;  // radians
constexpr double horizontalField = 20; // microtesla, towards magnetic north
constexpr double verticalField = 44;   // microtesla, downwards
constexpr double declination = 3;      // degrees east
constexpr double latitude = 47.0;      // the centre of the walk
constexpr double longitude = 8.0;
constexpr double walkRadius = 100;         // metres
constexpr double walkSpeed = 1.4;          // metres per second
constexpr double metresPerDegree = 111195; // along a meridian

double yawAt(double time) {
    return 2 * std::numbers::pi * std::fmod(time, turnPeriod) / turnPeriod;
}
double pitchAt(double time) {
    return rockAmplitude * std::sin(2 * std::numbers::pi * time / rockPeriod);
}

// A world vector (x east, y north, z up) seen in the device's axes, for the device turned by
// yaw about the vertical and then by pitch about its own x axis.
Vector3 inDeviceAxes(const Vector3 &world, double yaw, double pitch) {
    const double x = world.x * std::cos(yaw) + world.y * std::sin(yaw);
    const double y = -world.x * std::sin(yaw) + world.y * std::cos(yaw);
    return {x, y * std::cos(pitch) + world.z * std::sin(pitch),
            -y * std::sin(pitch) + world.z * std::cos(pitch)};
}

double degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// An angle as a course or heading is read: from 0 up to, not including, 360 degrees. A negative
// course means "not valid" to those who read it.
double fromNorth(double angleDegrees) {
    const double turned = std::fmod(angleDegrees, 360);
    return turned < 0 ? (turned + 360 < 360 ? turned + 360 : 0) : turned;
}

} // namespace

AccelerometerSample SimulatedDevice::accelerometerAt(double time) {
    // At rest the accelerometer measures gravity alone.
    return {deviceMotionAt(time).gravity, time};
}

DeviceMotionSample SimulatedDevice::deviceMotionAt(double time) {
    const double yaw = yawAt(time);
    const double pitch = pitchAt(time);
    const double turnRate = 2 * std::numbers::pi / turnPeriod;
    const double rockRate = rockAmplitude * 2 * std::numbers::pi / rockPeriod *
                            std::cos(2 * std::numbers::pi * time / rockPeriod);
    DeviceMotionSample sample;
    sample.rotationRate = {rockRate, turnRate * std::sin(pitch), turnRate * std::cos(pitch)};
    sample.yaw = yaw;
    sample.pitch = pitch;
    sample.gravity = inDeviceAxes({0, 0, -1}, yaw, pitch);
    sample.timestamp = time;
    return sample;
}

HeadingSample SimulatedDevice::headingAt(double time) {
    HeadingSample sample;
    sample.field = inDeviceAxes({0, horizontalField, -verticalField}, yawAt(time), pitchAt(time));
    sample.magneticHeading = degrees(yawAt(time));
    sample.trueHeading = fromNorth(sample.magneticHeading + declination);
    sample.headingAccuracy = 5;
    sample.timestamp = time;
    return sample;
}

location::LocationSample SimulatedDevice::locationAt(double time) {
    // Anticlockwise round the centre, starting due east of it.
    const double angle = walkSpeed * time / walkRadius;
    location::LocationSample sample;
    sample.latitude = latitude + walkRadius * std::sin(angle) / metresPerDegree;
    sample.longitude =
        longitude + walkRadius * std::cos(angle) /
                        (metresPerDegree * std::cos(latitude * std::numbers::pi / 180));
    sample.horizontalAccuracy = 5;
    sample.altitude = 420;
    sample.verticalAccuracy = 10;
    sample.speed = walkSpeed;
    // Heading along the circle: north at the start, then turning west.
    sample.course = fromNorth(360 - degrees(angle));
    return sample;
}

template <class Sample, class Handler>
void SimulatedDevice::start(Slot slot, double interval, Handler handler,
                            Sample (*sampleAt)(double)) {
    interval = std::max(interval, 0.001);
    const double first = bootClockSeconds() + interval;
    _worker.start(
        slot,
        [first, interval](int64_t index, double &due) {
            due = first + double(index) * interval;
            return true;
        },
        [handler = std::move(handler), sampleAt](int64_t, double due) { handler(sampleAt(due)); });
}

void SimulatedDevice::startAccelerometerUpdates(double interval, AccelerometerHandler handler) {
    start(accelerometerSlot, interval, std::move(handler), &accelerometerAt);
}
void SimulatedDevice::stopAccelerometerUpdates() {
    _worker.stop(accelerometerSlot);
}
void SimulatedDevice::startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) {
    start(deviceMotionSlot, interval, std::move(handler), &deviceMotionAt);
}
void SimulatedDevice::stopDeviceMotionUpdates() {
    _worker.stop(deviceMotionSlot);
}
void SimulatedDevice::startHeadingUpdates(double interval, HeadingHandler handler) {
    start(headingSlot, interval, std::move(handler), &headingAt);
}
void SimulatedDevice::stopHeadingUpdates() {
    _worker.stop(headingSlot);
}
// Once a second; the simulated device never fails, so it has no use for the error handler.
void SimulatedDevice::startUpdatingLocation(LocationHandler onLocation, ErrorHandler) {
    start(locationSlot, 1.0, std::move(onLocation), &locationAt);
}
void SimulatedDevice::stopUpdatingLocation() {
    _worker.stop(locationSlot);
}

} // namespace platform::motion
