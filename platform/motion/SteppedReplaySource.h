// A recorded session played back in steps that the caller sets: each step delivers, on the
// caller's thread, every sample recorded up to the given time since the recording's first
// sample. Frames drawn between steps thus show the same readings on every run.
#pragma once

#include "platform/motion/MotionSource.h"
#include "platform/motion/SensorRecording.h"

#include <cstddef>

namespace platform::motion {

class SteppedReplaySource : public MotionSource {
public:
    explicit SteppedReplaySource(SensorRecording recording);

    const char *name() const override { return "replay"; }
    bool isAccelerometerAvailable() const override { return !_recording.accelerometer.empty(); }
    bool isDeviceMotionAvailable() const override { return !_recording.deviceMotion.empty(); }
    bool isHeadingAvailable() const override { return !_recording.heading.empty(); }
    void startAccelerometerUpdates(double, AccelerometerHandler handler) override;
    void stopAccelerometerUpdates() override { _accelerometer = nullptr; }
    void startDeviceMotionUpdates(double, DeviceMotionHandler handler) override;
    void stopDeviceMotionUpdates() override { _deviceMotion = nullptr; }
    void startHeadingUpdates(double, HeadingHandler handler) override;
    void stopHeadingUpdates() override { _heading = nullptr; }

    // Delivers the samples of the running streams up to `seconds` after the first sample;
    // a stream started later begins at the samples of its start time.
    void advanceTo(double seconds);

private:
    template <class Sample, class Handler>
    void deliver(const std::vector<Sample> &samples, std::size_t &next, const Handler &handler,
                 double until);

    SensorRecording _recording;
    double _start = 0;
    std::size_t _nextAccelerometer = 0;
    std::size_t _nextDeviceMotion = 0;
    std::size_t _nextHeading = 0;
    AccelerometerHandler _accelerometer;
    DeviceMotionHandler _deviceMotion;
    HeadingHandler _heading;
};

} // namespace platform::motion
