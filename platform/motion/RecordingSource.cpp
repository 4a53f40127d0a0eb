// Samples written to the recording on their way through.
#include "platform/motion/RecordingSource.h"

#include "platform/motion/SampleWorker.h"

#include <cassert>
#include <utility>

namespace platform::motion {
namespace {

// The handler that records a sample and then hands it on.
template <class Sample>
std::function<void(const Sample &)> recorded(std::shared_ptr<SensorRecordingWriter> writer,
                                             std::function<void(const Sample &)> handler) {
    // The writer is captured as a shared_ptr, so it stays alive for as long as the wrapped source
    // keeps this handler, including a call that comes while a stop is under way.
    return [writer = std::move(writer), handler = std::move(handler)](const Sample &sample) {
        // Written before the handler runs, so the recording takes each sample in the order the
        // wrapped source hands them over, even when the handler then stops the stream.
        writer->write(sample);
        handler(sample);
    };
}

} // namespace

RecordingSource::RecordingSource(std::shared_ptr<MotionSource> motion,
                                 std::shared_ptr<location::LocationSource> location,
                                 std::shared_ptr<SensorRecordingWriter> writer)
    : _motion(std::move(motion)), _location(std::move(location)), _writer(std::move(writer)) {
    // Only the motion source and the writer are required; the location source may be null, and
    // every location method checks for that.
    assert(_motion && _writer);
}

void RecordingSource::startAccelerometerUpdates(double interval, AccelerometerHandler handler) {
    _motion->startAccelerometerUpdates(interval, recorded(_writer, std::move(handler)));
}

void RecordingSource::startDeviceMotionUpdates(double interval, DeviceMotionHandler handler) {
    _motion->startDeviceMotionUpdates(interval, recorded(_writer, std::move(handler)));
}

void RecordingSource::startHeadingUpdates(double interval, HeadingHandler handler) {
    _motion->startHeadingUpdates(interval, recorded(_writer, std::move(handler)));
}

// A location carries no time of its own: it is recorded with the time it arrived.
void RecordingSource::startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) {
    // Without a location source a start does nothing: neither onLocation nor onError is ever
    // called.
    if (!_location) {
        return;
    }
    _location->startUpdatingLocation(
        [writer = _writer, onLocation = std::move(onLocation)](const location::LocationSample &s) {
            // The boot clock is read on the thread that delivers the fix, so the location carries
            // the same clock as the motion samples and a replay can keep them in step.
            writer->write(TimedLocation{s, bootClockSeconds()});
            onLocation(s);
        },
        std::move(onError));
}

void RecordingSource::stopUpdatingLocation() {
    if (_location) {
        _location->stopUpdatingLocation();
    }
}

} // namespace platform::motion
