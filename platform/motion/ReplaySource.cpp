// Recorded samples played back at their recorded spacing.
#include "platform/motion/ReplaySource.h"

#include <utility>

namespace platform::motion {

ReplaySource::ReplaySource(SensorRecording recording, double speed)
    : _recording(std::move(recording)), _speed(speed) {}

template <class Sample, class TimeOf, class Handler>
void ReplaySource::play(Slot slot, const std::vector<Sample> &samples, TimeOf timeOf,
                        Handler handler) {
    if (samples.empty()) {
        return;
    }
    const double start = bootClockSeconds();
    const double speed = _speed;
    const std::vector<Sample> *played = &samples;
    _worker.start(
        slot,
        [start, speed, played, timeOf](int64_t index, double &due) {
            if (index >= int64_t(played->size())) {
                return false;
            }
            const double offset = timeOf((*played)[index]) - timeOf(played->front());
            due = speed > 0 ? start + offset / speed : start;
            return true;
        },
        [played, handler = std::move(handler)](int64_t index, double) {
            handler((*played)[index]);
        });
}

void ReplaySource::startAccelerometerUpdates(double, AccelerometerHandler handler) {
    play(
        accelerometerSlot, _recording.accelerometer,
        [](const AccelerometerSample &s) { return s.timestamp; }, std::move(handler));
}

void ReplaySource::startDeviceMotionUpdates(double, DeviceMotionHandler handler) {
    play(
        deviceMotionSlot, _recording.deviceMotion,
        [](const DeviceMotionSample &s) { return s.timestamp; }, std::move(handler));
}

void ReplaySource::startHeadingUpdates(double, HeadingHandler handler) {
    play(
        headingSlot, _recording.heading, [](const HeadingSample &s) { return s.timestamp; },
        std::move(handler));
}

// A recording has no failures to replay.
void ReplaySource::startUpdatingLocation(LocationHandler onLocation, ErrorHandler) {
    play(
        locationSlot, _recording.location, [](const TimedLocation &l) { return l.timestamp; },
        [onLocation = std::move(onLocation)](const TimedLocation &l) { onLocation(l.sample); });
}

} // namespace platform::motion
