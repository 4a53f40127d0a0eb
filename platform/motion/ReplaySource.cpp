// Recorded samples played back at their recorded spacing.
#include "platform/motion/ReplaySource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace platform::motion {

ReplaySource::ReplaySource(SensorRecording recording, double speed)
    : _recording(std::move(recording)), _speed(speed), _firstTime(_recording.firstTime()),
      _clockStart(std::numeric_limits<double>::quiet_NaN()) {}

template <class Sample, class TimeOf, class Handler>
void ReplaySource::play(Slot slot, const std::vector<Sample> &samples, TimeOf timeOf,
                        Handler handler) {
    if (samples.empty()) {
        return;
    }
    const double now = bootClockSeconds();
    std::uint64_t run = 0;
    double clockStart = now;
    bool again = false;
    {
        std::lock_guard lock(_mutex);
        run = _playing[slot] = ++_lastRun;
        if (std::isnan(_clockStart)) {
            _clockStart = now;
        }
        clockStart = _clockStart;
        again = std::exchange(_startedBefore[slot], true);
    }
    const double speed = _speed;
    const double firstTime = _firstTime;
    const auto dueTime = [clockStart, speed, firstTime, timeOf](const Sample &sample) {
        return speed > 0 ? clockStart + (timeOf(sample) - firstTime) / speed : clockStart;
    };
    const std::vector<Sample> *played = &samples;
    // The first sample to hand over: a start again begins with the first one not yet due.
    int64_t first = 0;
    if (again && speed > 0) {
        while (first < int64_t(played->size()) && dueTime((*played)[first]) < now) {
            ++first;
        }
    }
    _worker.start(
        slot,
        [played, first, dueTime](int64_t index, double &due) {
            if (first + index >= int64_t(played->size())) {
                return false;
            }
            due = dueTime((*played)[first + index]);
            return true;
        },
        [played, first, handler = std::move(handler)](int64_t index, double) {
            handler((*played)[first + index]);
        },
        [this, slot, run] { finished(slot, run); });
}

void ReplaySource::stop(Slot slot) {
    _worker.stop(slot);
    std::lock_guard lock(_mutex);
    _playing[slot] = 0;
}

void ReplaySource::finished(Slot slot, std::uint64_t run) {
    std::function<void()> playedOut;
    {
        std::lock_guard lock(_mutex);
        if (_playing[slot] != run) {
            return;
        }
        _playing[slot] = 0;
        if (std::find_if(_playing.begin(), _playing.end(), [](auto r) { return r != 0; }) !=
            _playing.end()) {
            return;
        }
        playedOut = _playedOut;
    }
    if (playedOut) {
        playedOut();
    }
}

void ReplaySource::whenPlayedOut(std::function<void()> playedOut) {
    bool already = false;
    {
        std::lock_guard lock(_mutex);
        _playedOut = playedOut;
        already = std::all_of(_playing.begin(), _playing.end(), [](auto r) { return r == 0; });
    }
    if (already && playedOut) {
        playedOut();
    }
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
