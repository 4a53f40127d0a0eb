// A source that plays a recording back: each stream that the recording holds is available, and
// a started stream delivers the recorded samples in order, unchanged, as they were recorded.
// The replay has one clock for all its streams, started by the first stream that starts: each
// sample is due at its recorded offset from the recording's first sample of any stream
// (divided by the speed), so that the streams keep their time relation (a location fix recorded
// 0.98 s after the first acceleration comes 0.98 s after it). A stream's first start takes all
// of its samples, those whose moment has passed at once, so that streams started one after
// another at start-up all play whole; a stream started again after a stop goes on with the
// samples due from then on, as a sensor would. Speed 0 has no clock: each start delivers its
// stream from its first sample as fast as the handler takes them. The interval a start asks
// for is not used: the recording's own rate holds. A stream ends with its last sample, and the
// source says when every stream started has ended (whenPlayedOut), so that a program that
// reads the recording once can end with it. Each playing stream holds only its next sample: a
// recording file is read as it plays.
#pragma once

#include "platform/location/LocationSource.h"
#include "platform/motion/MotionSource.h"
#include "platform/motion/RecordedSamples.h"
#include "platform/motion/SampleWorker.h"
#include "platform/motion/SensorRecording.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::motion {

class ReplaySource : public MotionSource, public location::LocationSource {
public:
    explicit ReplaySource(std::shared_ptr<const RecordedSamples> recording, double speed = 1.0);
    explicit ReplaySource(SensorRecording recording, double speed = 1.0);

    // What it plays, for another replay of the same recording.
    const std::shared_ptr<const RecordedSamples> &recording() const { return _recording; }

    const char *name() const override { return "replay"; }
    bool isAccelerometerAvailable() const override {
        return _recording->holds(RecordedStream::accelerometer);
    }
    bool isDeviceMotionAvailable() const override {
        return _recording->holds(RecordedStream::deviceMotion);
    }
    bool isHeadingAvailable() const override { return _recording->holds(RecordedStream::heading); }

    void startAccelerometerUpdates(double interval, AccelerometerHandler handler) override;
    void stopAccelerometerUpdates() override { stop(accelerometerSlot); }
    void startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) override;
    void stopDeviceMotionUpdates() override { stop(deviceMotionSlot); }
    void startHeadingUpdates(double interval, HeadingHandler handler) override;
    void stopHeadingUpdates() override { stop(headingSlot); }

    bool isLocationServicesEnabled() const override {
        return _recording->holds(RecordedStream::location);
    }
    void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) override;
    void stopUpdatingLocation() override { stop(locationSlot); }

    // Calls `playedOut` once no started stream has a sample left to hand over: at once, on the
    // caller's thread, when that is so already (nothing started, or all played); else on the
    // source's thread right after the last handler of the last stream has returned. A stream
    // stopped before its end no longer counts. Replaces the call asked for before.
    void whenPlayedOut(std::function<void()> playedOut);

private:
    // A slot per stream, numbered as the streams are.
    enum Slot { accelerometerSlot, deviceMotionSlot, headingSlot, locationSlot };
    static_assert(int(RecordedStream::location) == locationSlot &&
                  recordedStreamCount == SampleWorker::slotCount);

    // Plays the stream of the samples' type into the handler from now on.
    template <class Sample, class Handler> void play(Handler handler);
    void stop(Slot slot);
    // The stream of the slot's start `run` has handed over its last sample.
    void finished(Slot slot, std::uint64_t run);
    // The stream of the slot's start `run` has handed over what lies before `next`.
    void handedOver(Slot slot, std::uint64_t run, RecordingPlace next);

    // The recording is never changed, so the worker reads it without a lock.
    const std::shared_ptr<const RecordedSamples> _recording;
    const double _speed;
    // The recording's first sample, due when the first stream starts.
    const double _firstTime;

    std::mutex _mutex;
    // When the first stream started on the boot clock; not a number until then.
    double _clockStart;
    // Per slot, whether it has started before: a start again skips what it missed.
    std::array<bool, SampleWorker::slotCount> _startedBefore{};
    // Per slot, the start that plays (0: none plays); each start has a new number, so that the
    // end of an earlier one is not taken for the end of the current one.
    std::array<std::uint64_t, SampleWorker::slotCount> _playing{};
    // Per slot, its latest start, stopped or not, and where in the recording the first sample
    // that start has not handed over lies: a start again goes on from there, not from the
    // recording's beginning.
    std::array<std::uint64_t, SampleWorker::slotCount> _latestRun{};
    std::array<RecordingPlace, SampleWorker::slotCount> _resumeAt{};
    std::uint64_t _lastRun = 0;
    std::function<void()> _playedOut;

    // Last: its thread, which calls back into the members above, is joined first.
    SampleWorker _worker;
};

} // namespace platform::motion
