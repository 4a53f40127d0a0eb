// IIO sensors read through libiio.
#include "platform/motion/IioMotionSource.h"

#include <iio.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace platform::motion {
namespace {

// Divides m/s² into g: a reading of 9.80665 m/s² becomes 1 g.
constexpr double standardGravity = 9.80665; // m/s² per g
constexpr double microteslaPerGauss = 100;

const IioSensor::Kind accelerometerKind{"accel", "accelerometer", -1 / standardGravity};
// One gauss is 100 µT, so a raw field of 0.5 gauss reads as 50.
const IioSensor::Kind magnetometerKind{"magn", "magnetometer", microteslaPerGauss};
const IioSensor::Kind gyroscopeKind{"anglvel", "gyroscope", 1};

} // namespace

// Fails in two ways: libiio cannot make a local context, with errno's text as the reason, or none
// of the three sensors was found usable; the searches may already have sent notices saying why
// each device was passed over.
Outcome<std::shared_ptr<IioMotionSource>> IioMotionSource::open(SourceNotices notices) {
    iio_context *context = iio_create_local_context();
    if (!context) {
        return Failure{std::string("no IIO sensors: ") + std::strerror(errno)};
    }
    // The constructor is private, so the source is made with new rather than make_shared.
    std::shared_ptr<IioMotionSource> source(new IioMotionSource(context, notices));
    if (!source->isAccelerometerAvailable() && !source->isHeadingAvailable() &&
        !source->isDeviceMotionAvailable()) {
        return Failure{"no IIO accelerometer, magnetometer or gyroscope that can be read"};
    }
    return source;
}

// Each kind is searched for on its own, so the three sensors may come from different devices of
// the same context.
IioMotionSource::IioMotionSource(iio_context *context, const SourceNotices &notices)
    : _context(context), _accelerometer(IioSensor::find(context, accelerometerKind, notices)),
      _magnetometer(IioSensor::find(context, magnetometerKind, notices)),
      _gyroscope(IioSensor::find(context, gyroscopeKind, notices)),
      _worker(std::make_unique<SampleWorker>()) {}

// The worker goes first so that no tick can still be reading channels when the context that owns
// them is destroyed.
IioMotionSource::~IioMotionSource() {
    _worker.reset();
    iio_context_destroy(_context);
}

// Dereferences the sensor without a check; each start method checks that the sensor is there
// before polling it.
std::optional<Vector3> IioMotionSource::readAcceleration() const {
    return _accelerometer->read();
}
std::optional<Vector3> IioMotionSource::readField() const {
    return _magnetometer->read();
}
std::optional<Vector3> IioMotionSource::readRotationRate() const {
    return _gyroscope->read();
}

template <class Handler, class Read>
void IioMotionSource::poll(Slot slot, double interval, Handler handler, Read read) {
    // A zero or negative interval becomes 1 ms, so ticks never come at the same instant.
    interval = std::max(interval, 0.001);
    const double first = bootClockSeconds();
    _worker->start(
        slot,
        [first, interval](int64_t index, double &due) {
            // Due times come from the start time and the tick's index rather than from the last
            // tick, so lateness does not add up: at 0.02 s, tick 3 is due first + 0.06 however
            // late tick 2 ran.
            due = first + double(index) * interval;
            return true;
        },
        [handler = std::move(handler), read](int64_t, double) {
            // The sample is stamped with the time it is read, not the time it was due; a read that
            // gives nothing hands the handler nothing for that tick.
            if (const auto sample = read(bootClockSeconds())) {
                handler(*sample);
            }
        });
}

void IioMotionSource::startAccelerometerUpdates(double interval, AccelerometerHandler handler) {
    if (!_accelerometer) {
        // Without an accelerometer nothing is started, and the handler is never called.
        return;
    }
    poll(accelerometerSlot, interval, std::move(handler),
         [this](double time) -> std::optional<AccelerometerSample> {
             const std::optional<Vector3> acceleration = readAcceleration();
             if (!acceleration) {
                 return std::nullopt;
             }
             return AccelerometerSample{*acceleration, time};
         });
}
// Only this slot stops; heading and device motion go on.
void IioMotionSource::stopAccelerometerUpdates() {
    _worker->stop(accelerometerSlot);
}

void IioMotionSource::startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) {
    if (!isDeviceMotionAvailable()) {
        return;
    }
    poll(deviceMotionSlot, interval, std::move(handler),
         [this](double time) -> std::optional<DeviceMotionSample> {
             const std::optional<Vector3> rotationRate = readRotationRate();
             const std::optional<Vector3> gravity = readAcceleration();
             // If either sensor gives nothing, the whole sample is dropped; the gravity is the
             // accelerometer's reading as it is.
             if (!rotationRate || !gravity) {
                 return std::nullopt;
             }
             DeviceMotionSample sample;
             sample.rotationRate = *rotationRate;
             sample.gravity = *gravity;
             sample.timestamp = time;
             return sample;
         });
}
void IioMotionSource::stopDeviceMotionUpdates() {
    _worker->stop(deviceMotionSlot);
}

// The heading of a device lying flat: the direction of the field's horizontal part. True north
// is not known without a location, so the true heading and the accuracy read as not valid.
void IioMotionSource::startHeadingUpdates(double interval, HeadingHandler handler) {
    if (!_magnetometer) {
        return;
    }
    poll(headingSlot, interval, std::move(handler),
         [this](double time) -> std::optional<HeadingSample> {
             const std::optional<Vector3> field = readField();
             if (!field) {
                 return std::nullopt;
             }
             HeadingSample sample;
             sample.field = *field;
             const double degrees =
                 std::atan2(sample.field.x, sample.field.y) * 180 / std::numbers::pi;
             // Adding 360 before fmod brings negative angles into 0 to 360: -90 becomes 270, while
             // 90 becomes 450 and then 90 again.
             sample.magneticHeading = std::fmod(degrees + 360, 360);
             sample.trueHeading = -1;
             sample.headingAccuracy = -1;
             sample.timestamp = time;
             return sample;
         });
}
void IioMotionSource::stopHeadingUpdates() {
    _worker->stop(headingSlot);
}

} // namespace platform::motion
