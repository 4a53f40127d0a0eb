// Stepped playback of a recorded session.
#include "platform/motion/SteppedReplaySource.h"

#include <utility>

namespace platform::motion {

SteppedReplaySource::SteppedReplaySource(SensorRecording recording)
    : _recording(std::move(recording)), _start(_recording.firstTime()) {}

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
void SteppedReplaySource::deliver(const std::vector<Sample> &samples, std::size_t &next,
                                  const Handler &handler, double until) {
    for (; next < samples.size() && samples[next].timestamp <= until; ++next) {
        if (handler) {
            handler(samples[next]);
        }
    }
}

void SteppedReplaySource::advanceTo(double seconds) {
    const double until = _start + seconds;
    deliver(_recording.accelerometer, _nextAccelerometer, _accelerometer, until);
    deliver(_recording.deviceMotion, _nextDeviceMotion, _deviceMotion, until);
    deliver(_recording.heading, _nextHeading, _heading, until);
}

} // namespace platform::motion
