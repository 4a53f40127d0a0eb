// Recorded samples played back at their recorded spacing.
#include "platform/motion/ReplaySource.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace platform::motion {

// _clockStart starts as NaN; the first play() sets it, so the replay clock starts with the first
// stream that starts, not when the source is made.
ReplaySource::ReplaySource(std::shared_ptr<const RecordedSamples> recording, double speed)
    : _recording(std::move(recording)), _speed(speed), _firstTime(_recording->firstTime()),
      _clockStart(std::numeric_limits<double>::quiet_NaN()) {}

ReplaySource::ReplaySource(SensorRecording recording, double speed)
    : ReplaySource(std::make_shared<const SensorRecording>(std::move(recording)), speed) {}

template <class Sample, class Handler> void ReplaySource::play(Handler handler) {
    // Slots are numbered as the streams are (see the static_assert in the header), so the sample
    // type picks both.
    constexpr Slot slot = Slot(recordedStreamOf<Sample>());
    // A stream the recording lacks never starts: its handler is never called and it never holds up
    // whenPlayedOut.
    if (!_recording->holds(RecordedStream(slot))) {
        return;
    }
    const double now = bootClockSeconds();
    std::uint64_t run = 0;
    double clockStart = now;
    bool again = false;
    RecordingPlace from;
    {
        std::lock_guard lock(_mutex);
        // Each start takes a new number and becomes both the playing and the latest run of its
        // slot; callbacks that still carry an earlier start's number are ignored by finished() and
        // handedOver().
        run = _playing[slot] = _latestRun[slot] = ++_lastRun;
        if (std::isnan(_clockStart)) {
            _clockStart = now;
        }
        clockStart = _clockStart;
        again = std::exchange(_startedBefore[slot], true);
        // Without a clock, each start plays the stream from its first sample.
        if (again && _speed > 0) {
            // Goes on from where the slot's latest start stopped handing over, instead of reading
            // the recording again from its beginning.
            from = _resumeAt[slot];
        }
    }
    const double speed = _speed;
    const double firstTime = _firstTime;
    // Example: clockStart 100, firstTime 50, speed 2: a sample stamped 54 is due at 100 + 4 / 2 =
    // 102. With speed 0 every sample is due at once.
    const auto dueTime = [clockStart, speed, firstTime](const Sample &sample) {
        return speed > 0 ? clockStart + (sample.timestamp - firstTime) / speed : clockStart;
    };
    // Read by the worker's thread alone once it plays.
    const auto stream = std::make_shared<RecordedStreamReader<Sample>>(*_recording, from);
    // A start again begins with the first sample not yet due: what the start before handed
    // over was due already.
    if (again && speed > 0) {
        // Drops the samples whose moment passed while the stream was stopped, so a restart goes on
        // with what is due from now.
        while (stream->current() && dueTime(*stream->current()) < now) {
            stream->advance();
        }
    }
    // The resume point is set before any delivery, so a stop before the first sample resumes from
    // here.
    handedOver(slot, run, stream->place());
    _worker.start(
        slot,
        [stream, dueTime](int64_t, double &due) {
            const Sample *next = stream->current();
            if (!next) {
                return false;
            }
            // The worker's index is not used: the reader's sample at hand is always the next one
            // to deliver.
            due = dueTime(*next);
            return true;
        },
        [this, run, stream, handler = std::move(handler)](int64_t, double) {
            // Copied before advance(), which overwrites the sample that current() points into.
            const Sample sample = *stream->current();
            stream->advance();
            // The resume point moves before the handler runs, so a restart made from inside the
            // handler does not play this sample again.
            handedOver(slot, run, stream->place());
            handler(sample);
        },
        [this, run] { finished(slot, run); });
}

void ReplaySource::stop(Slot slot) {
    _worker.stop(slot);
    std::lock_guard lock(_mutex);
    // Cleared under the lock, so a finished() of this run that still arrives returns early.
    _playing[slot] = 0;
}

void ReplaySource::handedOver(Slot slot, std::uint64_t run, RecordingPlace next) {
    std::lock_guard lock(_mutex);
    // Only the slot's latest start moves the resume point: a handler of a replaced start that is
    // still running cannot move it.
    if (_latestRun[slot] == run) {
        _resumeAt[slot] = next;
    }
}

void ReplaySource::finished(Slot slot, std::uint64_t run) {
    std::function<void()> playedOut;
    {
        std::lock_guard lock(_mutex);
        // The end of a start that was stopped or replaced is ignored.
        if (_playing[slot] != run) {
            return;
        }
        _playing[slot] = 0;
        // The played-out call waits until no slot plays any more.
        if (std::find_if(_playing.begin(), _playing.end(), [](auto r) { return r != 0; }) !=
            _playing.end()) {
            return;
        }
        // Copied out and called without the lock, so the call may start or stop streams.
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
        // Decided under the lock that finished() takes, so exactly one of the two sees the last
        // stream end.
        already = std::all_of(_playing.begin(), _playing.end(), [](auto r) { return r == 0; });
    }
    if (already && playedOut) {
        playedOut();
    }
}

// The interval is not used: the recording's own spacing holds.
void ReplaySource::startAccelerometerUpdates(double, AccelerometerHandler handler) {
    play<AccelerometerSample>(std::move(handler));
}

void ReplaySource::startDeviceMotionUpdates(double, DeviceMotionHandler handler) {
    play<DeviceMotionSample>(std::move(handler));
}

void ReplaySource::startHeadingUpdates(double, HeadingHandler handler) {
    play<HeadingSample>(std::move(handler));
}

// A recording has no failures to replay.
void ReplaySource::startUpdatingLocation(LocationHandler onLocation, ErrorHandler) {
    // onError is dropped, as the recording holds no failures.
    play<TimedLocation>(
        [onLocation = std::move(onLocation)](const TimedLocation &l) { onLocation(l.sample); });
}

} // namespace platform::motion
