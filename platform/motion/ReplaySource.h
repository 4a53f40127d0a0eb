// A source that plays a recording back: each stream that the recording holds is available, and
// a started stream delivers the recorded samples in order, unchanged, spaced as they were
// recorded (divided by the speed; speed 0 delivers them as fast as the handler takes them). The
// interval a start asks for is not used: the recording's own rate holds. A stream ends with
// its last sample.
#pragma once

#include "platform/location/LocationSource.h"
#include "platform/motion/MotionSource.h"
#include "platform/motion/SampleWorker.h"
#include "platform/motion/SensorRecording.h"

namespace platform::motion {

class ReplaySource : public MotionSource, public location::LocationSource {
public:
    explicit ReplaySource(SensorRecording recording, double speed = 1.0);

    const char *name() const override { return "replay"; }
    bool isAccelerometerAvailable() const override { return !_recording.accelerometer.empty(); }
    bool isDeviceMotionAvailable() const override { return !_recording.deviceMotion.empty(); }
    bool isHeadingAvailable() const override { return !_recording.heading.empty(); }

    void startAccelerometerUpdates(double interval, AccelerometerHandler handler) override;
    void stopAccelerometerUpdates() override { _worker.stop(accelerometerSlot); }
    void startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) override;
    void stopDeviceMotionUpdates() override { _worker.stop(deviceMotionSlot); }
    void startHeadingUpdates(double interval, HeadingHandler handler) override;
    void stopHeadingUpdates() override { _worker.stop(headingSlot); }

    bool isLocationServicesEnabled() const override { return !_recording.location.empty(); }
    void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) override;
    void stopUpdatingLocation() override { _worker.stop(locationSlot); }

private:
    enum Slot { accelerometerSlot, deviceMotionSlot, headingSlot, locationSlot };

    // Plays `samples` (whose times `timeOf` gives) into the handler from now on.
    template <class Sample, class TimeOf, class Handler>
    void play(Slot slot, const std::vector<Sample> &samples, TimeOf timeOf, Handler handler);

    // The recording is never changed, so the worker reads it without a lock.
    const SensorRecording _recording;
    const double _speed;
    SampleWorker _worker;
};

} // namespace platform::motion
