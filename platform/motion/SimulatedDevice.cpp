// The simulated device's motion and the worker that paces its samples.
#include "platform/motion/SimulatedDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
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

} // namespace

double bootClockSeconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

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
    sample.trueHeading = std::fmod(sample.magneticHeading + declination, 360);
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
    sample.course = std::fmod(360 - degrees(angle), 360);
    return sample;
}

SimulatedDevice::SimulatedDevice() : _worker([this] { run(); }) {}

SimulatedDevice::~SimulatedDevice() {
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _changed.notify_all();
    _worker.join();
}

void SimulatedDevice::start(Stream stream, double interval, Schedule &&handlers) {
    {
        std::lock_guard lock(_mutex);
        Schedule &schedule = _schedules[stream];
        schedule = std::move(handlers);
        schedule.running = true;
        schedule.interval = std::max(interval, 0.001);
        schedule.first = bootClockSeconds() + schedule.interval;
        schedule.next = 0;
    }
    _changed.notify_all();
}

void SimulatedDevice::stop(Stream stream) {
    {
        std::lock_guard lock(_mutex);
        _schedules[stream] = Schedule();
    }
    _changed.notify_all();
}

void SimulatedDevice::startAccelerometerUpdates(double interval, AccelerometerHandler handler) {
    Schedule schedule;
    schedule.onAccelerometer = std::make_shared<const AccelerometerHandler>(std::move(handler));
    start(accelerometerStream, interval, std::move(schedule));
}
void SimulatedDevice::stopAccelerometerUpdates() {
    stop(accelerometerStream);
}
void SimulatedDevice::startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) {
    Schedule schedule;
    schedule.onDeviceMotion = std::make_shared<const DeviceMotionHandler>(std::move(handler));
    start(deviceMotionStream, interval, std::move(schedule));
}
void SimulatedDevice::stopDeviceMotionUpdates() {
    stop(deviceMotionStream);
}
void SimulatedDevice::startHeadingUpdates(double interval, HeadingHandler handler) {
    Schedule schedule;
    schedule.onHeading = std::make_shared<const HeadingHandler>(std::move(handler));
    start(headingStream, interval, std::move(schedule));
}
void SimulatedDevice::stopHeadingUpdates() {
    stop(headingStream);
}
// The simulated device never fails, so it has no use for the error handler.
void SimulatedDevice::startUpdatingLocation(LocationHandler onLocation, ErrorHandler) {
    Schedule schedule;
    schedule.onLocation = std::make_shared<const LocationHandler>(std::move(onLocation));
    start(locationStream, 1.0, std::move(schedule));
}
void SimulatedDevice::stopUpdatingLocation() {
    stop(locationStream);
}

// Waits for the earliest due sample of the running streams and hands it over without the lock,
// so that a stop or start from inside a handler (or from a thread the handler waits for) never
// waits for this worker.
void SimulatedDevice::run() {
    std::unique_lock lock(_mutex);
    while (!_quit) {
        int due = -1;
        double dueTime = 0;
        for (int stream = 0; stream < streamCount; ++stream) {
            const Schedule &schedule = _schedules[stream];
            const double time = schedule.first + double(schedule.next) * schedule.interval;
            if (schedule.running && (due < 0 || time < dueTime)) {
                due = stream;
                dueTime = time;
            }
        }
        if (due < 0) {
            _changed.wait(lock);
            continue;
        }
        const double wait = dueTime - bootClockSeconds();
        if (wait > 0) {
            _changed.wait_for(lock, std::chrono::duration<double>(wait));
            continue;
        }
        Schedule &schedule = _schedules[due];
        ++schedule.next;
        // Copies: a stop during the call replaces the schedule.
        switch (due) {
        case accelerometerStream: {
            auto handler = schedule.onAccelerometer;
            lock.unlock();
            (*handler)(accelerometerAt(dueTime));
            break;
        }
        case deviceMotionStream: {
            auto handler = schedule.onDeviceMotion;
            lock.unlock();
            (*handler)(deviceMotionAt(dueTime));
            break;
        }
        case headingStream: {
            auto handler = schedule.onHeading;
            lock.unlock();
            (*handler)(headingAt(dueTime));
            break;
        }
        default: {
            auto handler = schedule.onLocation;
            lock.unlock();
            (*handler)(locationAt(dueTime));
            break;
        }
        }
        lock.lock();
    }
}

} // namespace platform::motion
