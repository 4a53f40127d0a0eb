// Stepped playback of a recorded session.
#include "platform/motion/SteppedReplaySource.h"

#include <utility>

namespace platform::motion {

// The initialiser order relies on `_recording` being declared before `_start` and the readers,
// since they all read through it. `_start` is the first sample's time, and advanceTo counts from
// it.
SteppedReplaySource::SteppedReplaySource(std::shared_ptr<const RecordedSamples> recording)
    : _recording(std::move(recording)), _start(_recording->firstTime()),
      _accelerometerSamples(*_recording), _deviceMotionSamples(*_recording),
      _headingSamples(*_recording) {}

SteppedReplaySource::SteppedReplaySource(SensorRecording recording)
    : SteppedReplaySource(std::make_shared<const SensorRecording>(std::move(recording))) {}

// The interval is ignored. Samples are paced only by advanceTo.
void SteppedReplaySource::startAccelerometerUpdates(double, AccelerometerHandler handler) {
    _accelerometer = std::move(handler);
}

void SteppedReplaySource::startDeviceMotionUpdates(double, DeviceMotionHandler handler) {
    _deviceMotion = std::move(handler);
}

void SteppedReplaySource::startHeadingUpdates(double, HeadingHandler handler) {
    _heading = std::move(handler);
}

template <class Sample, class Handler>
void SteppedReplaySource::deliver(RecordedStreamReader<Sample> &samples, const Handler &handler,
                                  double until) {
    // Samples are consumed even with no handler set. A stream that is stopped, or not started yet,
    // therefore skips everything up to the current step.
    for (; samples.current() && samples.current()->timestamp <= until; samples.advance()) {
        if (handler) {
            handler(*samples.current());
        }
    }
}

void SteppedReplaySource::advanceTo(double seconds) {
    // `until` is an absolute timestamp. For example, with the first sample at 100.0 and seconds
    // 0.5, every sample stamped up to and including 100.5 is delivered.
    const double until = _start + seconds;
    deliver(_accelerometerSamples, _accelerometer, until);
    deliver(_deviceMotionSamples, _deviceMotion, until);
    deliver(_headingSamples, _heading, until);
}

} // namespace platform::motion
