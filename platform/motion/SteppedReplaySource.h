// A recorded session played back in steps that the caller sets: each step delivers, on the
// caller's thread, every sample recorded up to the given time since the recording's first
// sample. Frames drawn between steps thus show the same readings on every run. Each stream holds
// only its next sample: a recording file is read as it plays.
#pragma once

#include "platform/motion/MotionSource.h"
#include "platform/motion/RecordedSamples.h"
#include "platform/motion/SensorRecording.h"

#include <memory>

namespace platform::motion {

class SteppedReplaySource : public MotionSource {
public:
    explicit SteppedReplaySource(std::shared_ptr<const RecordedSamples> recording);
    explicit SteppedReplaySource(SensorRecording recording);

    const char *name() const override { return "replay"; }
    bool isAccelerometerAvailable() const override {
        return _recording->holds(RecordedStream::accelerometer);
    }
    bool isDeviceMotionAvailable() const override {
        return _recording->holds(RecordedStream::deviceMotion);
    }
    bool isHeadingAvailable() const override { return _recording->holds(RecordedStream::heading); }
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
    static void deliver(RecordedStreamReader<Sample> &samples, const Handler &handler,
                        double until);

    const std::shared_ptr<const RecordedSamples> _recording;
    const double _start;
    RecordedStreamReader<AccelerometerSample> _accelerometerSamples;
    RecordedStreamReader<DeviceMotionSample> _deviceMotionSamples;
    RecordedStreamReader<HeadingSample> _headingSamples;
    AccelerometerHandler _accelerometer;
    DeviceMotionHandler _deviceMotion;
    HeadingHandler _heading;
};

} // namespace platform::motion
