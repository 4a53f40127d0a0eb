// The kernel's Industrial I/O sensors as a motion source, through libiio's local context: the
// accelerometer, the magnetometer (as heading) and the gyroscope (with the accelerometer, as
// device motion), each polled at the requested interval. Values are turned into the platform's
// units and axes:
//
//   sensor   IIO unit   platform unit   conversion
//   accel    m/s²       g               -(raw + offset) × scale / 9.80665 (IIO reads +1 g upwards
//                                       at rest, the platform -1 g along the axis that points up)
//   magn     gauss      µT              (raw + offset) × scale × 100
//   anglvel  rad/s      rad/s           (raw + offset) × scale
//
// and each sensor's mount matrix ("x1, y1, z1; x2, y2, z2; x3, y3, z3") turns its axes into the
// device's. Device motion has no attitude here (yaw, pitch and roll are 0), and its gravity is
// the accelerometer's reading.
#pragma once

#include "platform/Outcome.h"
#include "platform/motion/MotionSource.h"
#include "platform/motion/SampleWorker.h"

#include <array>
#include <memory>

struct iio_context;
struct iio_channel;

namespace platform::motion {

class IioMotionSource : public MotionSource {
public:
    // The source over the system's IIO devices, or why there is none: no IIO subsystem, or no
    // device with all three axes of an accelerometer, magnetometer or gyroscope.
    static Outcome<std::shared_ptr<IioMotionSource>> open();
    ~IioMotionSource() override;
    IioMotionSource(const IioMotionSource &) = delete;
    IioMotionSource &operator=(const IioMotionSource &) = delete;

    const char *name() const override { return "iio"; }
    bool isAccelerometerAvailable() const override { return _accelerometer.found; }
    bool isDeviceMotionAvailable() const override {
        return _gyroscope.found && _accelerometer.found;
    }
    bool isHeadingAvailable() const override { return _magnetometer.found; }

    void startAccelerometerUpdates(double interval, AccelerometerHandler handler) override;
    void stopAccelerometerUpdates() override;
    void startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) override;
    void stopDeviceMotionUpdates() override;
    void startHeadingUpdates(double interval, HeadingHandler handler) override;
    void stopHeadingUpdates() override;

    // Reads the current value of each sensor in platform units and device axes.
    Vector3 readAcceleration() const;
    Vector3 readField() const;
    Vector3 readRotationRate() const;

private:
    // The three axis channels of one sensor and how their raw values become platform units.
    struct Triad {
        bool found = false;
        std::array<iio_channel *, 3> channels{};
        std::array<double, 3> scale{1, 1, 1};
        std::array<double, 3> offset{};
        // Rows of the mount matrix; the identity unless the sensor names one.
        std::array<std::array<double, 3>, 3> mount{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        double factor = 1;

        Vector3 read() const;
    };
    enum Slot { accelerometerSlot, deviceMotionSlot, headingSlot };

    explicit IioMotionSource(iio_context *context);
    static Triad findTriad(iio_context *context, const char *type, double factor);
    template <class Handler, class Read>
    void poll(Slot slot, double interval, Handler handler, Read read);

    iio_context *_context;
    Triad _accelerometer;
    Triad _magnetometer;
    Triad _gyroscope;
    // Made after the context and stopped before it goes.
    std::unique_ptr<SampleWorker> _worker;
};

} // namespace platform::motion
