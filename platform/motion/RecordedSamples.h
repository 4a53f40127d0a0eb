// A recorded session as a replay plays it: which streams it holds, the time of its first sample,
// and each stream's samples one at a time, in recorded order. A replay holds only the sample at
// hand of each stream it plays, so that what it takes does not grow with the recording: the
// recording is a file read as it plays (SensorRecordingFile), or samples already in memory
// (SensorRecording).
#pragma once

#include "platform/location/LocationSource.h"
#include "platform/motion/MotionSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace platform::motion {

struct TimedLocation {
    location::LocationSample sample;
    double timestamp = 0;
    bool operator==(const TimedLocation &) const = default;
};

// The streams of a recording, in the order of RecordedSample's kinds.
enum class RecordedStream { accelerometer, deviceMotion, heading, location };
constexpr int recordedStreamCount = 4;

// A sample of any stream: the kind it holds is its stream.
using RecordedSample =
    std::variant<AccelerometerSample, DeviceMotionSample, HeadingSample, TimedLocation>;

// The stream whose samples are of the type `Sample`.
template <class Sample> constexpr RecordedStream recordedStreamOf() {
    return RecordedStream(RecordedSample(Sample{}).index());
}

// Where a cursor stands in its recording, for a cursor made later to go on from there. Only the
// recording that made it reads it; the default is the recording's start.
struct RecordingPlace {
    std::uint64_t offset = 0;
    std::uint64_t line = 0;
};

class RecordedSamples {
public:
    // One stream's samples from a place on. A cursor must not outlive its recording; one thread
    // at a time uses it.
    class Cursor {
    public:
        virtual ~Cursor() = default;
        // The stream's next sample; false at its end, or where the recording no longer reads
        // as it did when it was opened (failure() says so).
        virtual bool next(RecordedSample &sample) = 0;
        // Where the sample that next() reads next begins.
        virtual RecordingPlace place() const = 0;
        // Empty, or why the stream ended before its end ("<file>:<line>: ...").
        virtual std::string failure() const { return {}; }
    };

    virtual ~RecordedSamples() = default;
    // Whether the stream has a sample.
    virtual bool holds(RecordedStream stream) const = 0;
    // The time of the earliest sample of any stream (0 when there is none): the moment a replay
    // measures every sample from.
    virtual double firstTime() const = 0;
    virtual std::unique_ptr<Cursor> samples(RecordedStream stream,
                                            RecordingPlace from = {}) const = 0;
};

// One stream of a recording as a replay plays it: the next sample at hand, read as the one
// before is taken. A stream that ends because its recording changed ends as at its end: the
// recording says why (SensorRecordingFile::whenStreamsFail).
template <class Sample> class RecordedStreamReader {
public:
    RecordedStreamReader(const RecordedSamples &recording, RecordingPlace from = {})
        : _cursor(recording.samples(recordedStreamOf<Sample>(), from)) {
        advance();
    }

    // The sample at hand; none at the stream's end.
    const Sample *current() const { return _ended ? nullptr : &std::get<Sample>(_sample); }
    // Where the sample at hand begins; at the stream's end, a place after which the stream has
    // no sample.
    RecordingPlace place() const { return _place; }
    // Takes the sample at hand and reads the next one.
    void advance() {
        _place = _cursor->place();
        _ended = !_cursor->next(_sample);
    }

private:
    std::unique_ptr<RecordedSamples::Cursor> _cursor;
    RecordedSample _sample;
    RecordingPlace _place;
    bool _ended = false;
};

} // namespace platform::motion
