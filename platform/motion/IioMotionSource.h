// The kernel's Industrial I/O sensors as a motion source, through libiio's local context: the
// accelerometer, the magnetometer (as heading) and the gyroscope (with the accelerometer, as
// device motion), each polled at the requested interval. Values are turned into the platform's
// units and axes (IioSensor.h):
//
//   sensor   IIO unit   platform unit   factor
//   accel    m/s²       g               -1 / 9.80665 (IIO reads +1 g upwards at rest, the
//                                       platform -1 g along the axis that points up)
//   magn     gauss      µT              100
//   anglvel  rad/s      rad/s           1
//
// Device motion has no attitude here (yaw, pitch and roll are 0), and its gravity is the
// accelerometer's reading. A tick whose values cannot be read, or are impossible, hands over
// no sample (IioSensor.h says what is said then).
#pragma once

#include "platform/Outcome.h"
#include "platform/log/SourceNotices.h"
#include "platform/motion/IioSensor.h"
#include "platform/motion/MotionSource.h"
#include "platform/motion/SampleWorker.h"

#include <memory>
#include <optional>

struct iio_context;

namespace platform::motion {

class IioMotionSource : public MotionSource {
public:
    // The source over the system's IIO devices, or why there is none: no IIO subsystem, or no
    // device with all three axes of an accelerometer, magnetometer or gyroscope that can be
    // read. The notices say why a sensor found is not used, and later what cannot be read.
    static Outcome<std::shared_ptr<IioMotionSource>> open(SourceNotices notices = logNotice);
    ~IioMotionSource() override;
    IioMotionSource(const IioMotionSource &) = delete;
    IioMotionSource &operator=(const IioMotionSource &) = delete;

    const char *name() const override { return "iio"; }
    bool isAccelerometerAvailable() const override { return _accelerometer != nullptr; }
    bool isDeviceMotionAvailable() const override { return _gyroscope && _accelerometer; }
    bool isHeadingAvailable() const override { return _magnetometer != nullptr; }

    void startAccelerometerUpdates(double interval, AccelerometerHandler handler) override;
    void stopAccelerometerUpdates() override;
    void startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) override;
    void stopDeviceMotionUpdates() override;
    void startHeadingUpdates(double interval, HeadingHandler handler) override;
    void stopHeadingUpdates() override;

    // The current value of each sensor in platform units and device axes, or nothing when it
    // cannot be read or is impossible (IioSensor::read). The sensor must be available.
    std::optional<Vector3> readAcceleration() const;
    std::optional<Vector3> readField() const;
    std::optional<Vector3> readRotationRate() const;

private:
    enum Slot { accelerometerSlot, deviceMotionSlot, headingSlot };

    IioMotionSource(iio_context *context, const SourceNotices &notices);
    template <class Handler, class Read>
    void poll(Slot slot, double interval, Handler handler, Read read);

    iio_context *_context;
    // Each empty when no such sensor can be read; their channels belong to the context.
    std::unique_ptr<IioSensor> _accelerometer;
    std::unique_ptr<IioSensor> _magnetometer;
    std::unique_ptr<IioSensor> _gyroscope;
    // Made after the context and stopped before it goes.
    std::unique_ptr<SampleWorker> _worker;
};

} // namespace platform::motion
