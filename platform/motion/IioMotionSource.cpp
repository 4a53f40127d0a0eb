// IIO sensors read through libiio.
#include "platform/motion/IioMotionSource.h"

#include "platform/log/SystemLog.h"

#include <iio.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

namespace platform::motion {
namespace {

constexpr double standardGravity = 9.80665; // m/s² per g
constexpr double microteslaPerGauss = 100;

// "x1, y1, z1; x2, y2, z2; x3, y3, z3": false unless all nine numbers are there.
bool parseMountMatrix(const char *text, std::array<std::array<double, 3>, 3> &matrix) {
    std::array<std::array<double, 3>, 3> parsed{};
    const int read =
        std::sscanf(text, "%lf , %lf , %lf ; %lf , %lf , %lf ; %lf , %lf , %lf", &parsed[0][0],
                    &parsed[0][1], &parsed[0][2], &parsed[1][0], &parsed[1][1], &parsed[1][2],
                    &parsed[2][0], &parsed[2][1], &parsed[2][2]);
    if (read != 9) {
        return false;
    }
    matrix = parsed;
    return true;
}

} // namespace

IioMotionSource::Triad IioMotionSource::findTriad(iio_context *context, const char *type,
                                                  double factor) {
    const unsigned count = iio_context_get_devices_count(context);
    for (unsigned index = 0; index < count; ++index) {
        iio_device *device = iio_context_get_device(context, index);
        Triad triad;
        triad.factor = factor;
        bool complete = true;
        for (int axis = 0; axis < 3 && complete; ++axis) {
            const std::string id = std::string(type) + "_" + "xyz"[axis];
            iio_channel *channel = iio_device_find_channel(device, id.c_str(), false);
            if (!channel || !iio_channel_find_attr(channel, "raw")) {
                complete = false;
                break;
            }
            triad.channels[axis] = channel;
            double value = 0;
            if (iio_channel_find_attr(channel, "scale") &&
                iio_channel_attr_read_double(channel, "scale", &value) == 0) {
                triad.scale[axis] = value;
            }
            if (iio_channel_find_attr(channel, "offset") &&
                iio_channel_attr_read_double(channel, "offset", &value) == 0) {
                triad.offset[axis] = value;
            }
        }
        if (!complete) {
            continue;
        }
        char text[128] = {};
        if (iio_channel_find_attr(triad.channels[0], "mount_matrix") &&
            iio_channel_attr_read(triad.channels[0], "mount_matrix", text, sizeof text) > 0 &&
            !parseMountMatrix(text, triad.mount)) {
            systemLog(LogLevel::warning, "iio %s: mount matrix \"%s\" not understood, not used",
                      type, text);
        }
        triad.found = true;
        return triad;
    }
    return Triad();
}

Vector3 IioMotionSource::Triad::read() const {
    std::array<double, 3> sensor{};
    for (int axis = 0; axis < 3; ++axis) {
        double raw = 0;
        // A failed read counts as 0 rather than stopping the stream; it is logged.
        if (iio_channel_attr_read_double(channels[axis], "raw", &raw) != 0) {
            systemLog(LogLevel::warning, "iio %s: reading failed",
                      iio_channel_get_id(channels[axis]));
        }
        sensor[axis] = (raw + offset[axis]) * scale[axis] * factor;
    }
    std::array<double, 3> device{};
    for (int row = 0; row < 3; ++row) {
        device[row] =
            mount[row][0] * sensor[0] + mount[row][1] * sensor[1] + mount[row][2] * sensor[2];
    }
    return {device[0], device[1], device[2]};
}

Outcome<std::shared_ptr<IioMotionSource>> IioMotionSource::open() {
    iio_context *context = iio_create_local_context();
    if (!context) {
        return Failure{std::string("no IIO sensors: ") + std::strerror(errno)};
    }
    std::shared_ptr<IioMotionSource> source(new IioMotionSource(context));
    if (!source->isAccelerometerAvailable() && !source->isHeadingAvailable() &&
        !source->isDeviceMotionAvailable()) {
        return Failure{"no IIO accelerometer, magnetometer or gyroscope"};
    }
    return source;
}

IioMotionSource::IioMotionSource(iio_context *context)
    : _context(context), _accelerometer(findTriad(context, "accel", -1 / standardGravity)),
      _magnetometer(findTriad(context, "magn", microteslaPerGauss)),
      _gyroscope(findTriad(context, "anglvel", 1)), _worker(std::make_unique<SampleWorker>()) {}

IioMotionSource::~IioMotionSource() {
    _worker.reset();
    iio_context_destroy(_context);
}

Vector3 IioMotionSource::readAcceleration() const {
    return _accelerometer.read();
}
Vector3 IioMotionSource::readField() const {
    return _magnetometer.read();
}
Vector3 IioMotionSource::readRotationRate() const {
    return _gyroscope.read();
}

template <class Handler, class Read>
void IioMotionSource::poll(Slot slot, double interval, Handler handler, Read read) {
    interval = std::max(interval, 0.001);
    const double first = bootClockSeconds();
    _worker->start(
        slot,
        [first, interval](int64_t index, double &due) {
            due = first + double(index) * interval;
            return true;
        },
        [handler = std::move(handler), read](int64_t, double) {
            handler(read(bootClockSeconds()));
        });
}

void IioMotionSource::startAccelerometerUpdates(double interval, AccelerometerHandler handler) {
    if (!_accelerometer.found) {
        return;
    }
    poll(accelerometerSlot, interval, std::move(handler), [this](double time) {
        return AccelerometerSample{readAcceleration(), time};
    });
}
void IioMotionSource::stopAccelerometerUpdates() {
    _worker->stop(accelerometerSlot);
}

void IioMotionSource::startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) {
    if (!isDeviceMotionAvailable()) {
        return;
    }
    poll(deviceMotionSlot, interval, std::move(handler), [this](double time) {
        DeviceMotionSample sample;
        sample.rotationRate = readRotationRate();
        sample.gravity = readAcceleration();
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
    if (!_magnetometer.found) {
        return;
    }
    poll(headingSlot, interval, std::move(handler), [this](double time) {
        HeadingSample sample;
        sample.field = readField();
        const double degrees = std::atan2(sample.field.x, sample.field.y) * 180 / std::numbers::pi;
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
