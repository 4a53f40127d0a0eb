// Reading and writing sensor recordings.
#include "platform/motion/SensorRecording.h"

#include "platform/log/SystemLog.h"
#include "platform/motion/SensorRecordingFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace platform::motion {
namespace {

// Writes all of the text, as far as the file takes it.
bool writeWhole(const FileDescriptor &file, std::string_view text) {
    // The loop is needed because a write may take only part of the text.
    while (!text.empty()) {
        const ssize_t count = ::write(file.get(), text.data(), text.size());
        // A write interrupted by a signal is tried again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A write of 0 bytes sets no errno, so EIO stands in for callers that read errno.
            errno = count == 0 ? EIO : errno;
            return false;
        }
        text.remove_prefix(size_t(count));
    }
    return true;
}

// The samples of one stream of a recording in memory, by index.
template <class Sample> class VectorCursor : public RecordedSamples::Cursor {
public:
    VectorCursor(const std::vector<Sample> &samples, std::uint64_t from)
        : _samples(samples), _next(std::min<std::uint64_t>(from, samples.size())) {}

    bool next(RecordedSample &sample) override {
        if (_next == _samples.size()) {
            return false;
        }
        sample = _samples[_next++];
        return true;
    }
    // Only the offset is used, as an index; the line is always 0.
    RecordingPlace place() const override { return {_next, 0}; }

private:
    const std::vector<Sample> &_samples;
    std::uint64_t _next;
};

template <class Sample>
std::unique_ptr<RecordedSamples::Cursor> cursor(const std::vector<Sample> &samples,
                                                RecordingPlace from) {
    // The place's line is not read here, only its offset.
    return std::make_unique<VectorCursor<Sample>>(samples, from.offset);
}

// Appends what the cursor reads of its stream to `samples`.
template <class Sample>
Outcome<void> readAll(const RecordedSamples &recording, std::vector<Sample> &samples) {
    // Reads the stream from its beginning.
    const auto cursor = recording.samples(recordedStreamOf<Sample>());
    RecordedSample sample;
    while (cursor->next(sample)) {
        samples.push_back(std::get<Sample>(sample));
    }
    // A failure is reported even after samples were read; read() then returns the failure and
    // drops the recording.
    if (const std::string failure = cursor->failure(); !failure.empty()) {
        return Failure{failure};
    }
    return {};
}

} // namespace

bool SensorRecording::holds(RecordedStream stream) const {
    RecordedSample first;
    // Builds a cursor and reads one sample: true when the stream has at least one.
    return samples(stream)->next(first);
}

double SensorRecording::firstTime() const {
    // Starts at infinity so that any timestamp is smaller; for example, accelerometer samples from
    // 12.5 and locations from 12.1 give 12.1, and no samples at all give 0.
    double first = std::numeric_limits<double>::infinity();
    const auto earliest = [&first](const auto &samples) {
        for (const auto &sample : samples) {
            first = std::min(first, sample.timestamp);
        }
    };
    earliest(accelerometer);
    earliest(deviceMotion);
    earliest(heading);
    earliest(location);
    return std::isinf(first) ? 0 : first;
}

std::unique_ptr<RecordedSamples::Cursor> SensorRecording::samples(RecordedStream stream,
                                                                  RecordingPlace from) const {
    // Location is handled after the switch, so every path returns a cursor, even for a value
    // outside the enumeration.
    switch (stream) {
    case RecordedStream::accelerometer:
        return cursor(accelerometer, from);
    case RecordedStream::deviceMotion:
        return cursor(deviceMotion, from);
    case RecordedStream::heading:
        return cursor(heading, from);
    case RecordedStream::location:
        break;
    }
    return cursor(location, from);
}

Outcome<SensorRecording> SensorRecording::read(const std::filesystem::path &file) {
    const auto opened = SensorRecordingFile::open(file);
    if (!opened) {
        return Failure{opened.error()};
    }
    // Reads the whole recording into memory.
    return read(*opened.value());
}

Outcome<SensorRecording> SensorRecording::read(const SensorRecordingFile &file) {
    SensorRecording recording;
    // Each of the four readAll calls runs when the list is built, before any result is checked;
    // the first failure in stream order is the one returned.
    for (const Outcome<void> &read :
         {readAll(file, recording.accelerometer), readAll(file, recording.deviceMotion),
          readAll(file, recording.heading), readAll(file, recording.location)}) {
        if (!read) {
            return Failure{read.error()};
        }
    }
    // The flag is kept with the samples, so callers of the in-memory copy can still tell.
    recording.cutShort = file.cutShort();
    return recording;
}

Outcome<std::unique_ptr<SensorRecordingWriter>>
SensorRecordingWriter::create(const std::filesystem::path &file) {
    // O_TRUNC empties a file that exists already; O_CLOEXEC keeps the descriptor out of programs
    // started later.
    FileDescriptor descriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    const std::string header = std::string(SensorRecordingFile::header) + "\n";
    if (!descriptor.valid()) {
        return Failure{file.string() + ": cannot create: " + std::strerror(errno)};
    }
    if (!writeWhole(descriptor, header)) {
        const int error = errno;
        // Whole lines or none: a header cut short would refuse the file.
        (void)!::ftruncate(descriptor.get(), 0);
        return Failure{file.string() + ": cannot create: " + std::strerror(error)};
    }
    // _wholeSize starts at the header's length, the first whole-line boundary.
    return std::unique_ptr<SensorRecordingWriter>(
        new SensorRecordingWriter(std::move(descriptor), file.string(), header.size()));
}

SensorRecordingWriter::SensorRecordingWriter(FileDescriptor file, std::string path,
                                             std::uint64_t size)
    : _file(std::move(file)), _path(std::move(path)), _wholeSize(size) {}

void SensorRecordingWriter::writeLine(RecordedStream stream, std::initializer_list<double> values) {
    // A line is the stream's name, then each value after a space, then a newline.
    std::string line(SensorRecordingFile::streamNames[std::size_t(stream)]);
    char number[32];
    for (double value : values) {
        // to_chars without a format gives the shortest text that reads back as the same double, so
        // a replay gets the exact values; 32 characters hold the longest such text.
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        line += ' ';
        line.append(number, end);
    }
    line += '\n';
    std::function<void(const std::string &)> told;
    std::string failure;
    {
        std::lock_guard lock(_mutex);
        // After the first failure every later sample is dropped without a word.
        if (!_failure.empty()) {
            return;
        }
        if (writeWhole(_file, line)) {
            // _wholeSize counts only the bytes of whole lines, the place to cut back to on
            // failure.
            _wholeSize += line.size();
            ++_samples;
            return;
        }
        const int error = errno;
        // What went of the line goes again; the disk that could not take the rest takes a
        // shorter file.
        (void)!::ftruncate(_file.get(), off_t(_wholeSize));
        _failure = failure = _path + ": " + std::strerror(error) + ": the recording stops after " +
                             std::to_string(_samples) + " readings";
        // Copied under the lock and called outside it, so the callback may call failure() or
        // whenFailed().
        told = _told;
    }
    if (told) {
        told(failure);
    } else {
        // Without a callback, the failure goes to the system log.
        systemLog(LogLevel::error, "%s", failure.c_str());
    }
}

void SensorRecordingWriter::write(const AccelerometerSample &s) {
    writeLine(RecordedStream::accelerometer,
              {s.timestamp, s.acceleration.x, s.acceleration.y, s.acceleration.z});
}

void SensorRecordingWriter::write(const DeviceMotionSample &s) {
    writeLine(RecordedStream::deviceMotion,
              {s.timestamp, s.rotationRate.x, s.rotationRate.y, s.rotationRate.z, s.yaw, s.pitch,
               s.roll, s.gravity.x, s.gravity.y, s.gravity.z});
}

void SensorRecordingWriter::write(const HeadingSample &s) {
    writeLine(RecordedStream::heading, {s.timestamp, s.field.x, s.field.y, s.field.z,
                                        s.magneticHeading, s.trueHeading, s.headingAccuracy});
}

void SensorRecordingWriter::write(const TimedLocation &l) {
    const auto &s = l.sample;
    const auto [altitude, verticalAccuracy] = SensorRecordingFile::recordedAltitude(s);
    // The values go in the file's column order, timestamp first.
    writeLine(RecordedStream::location, {l.timestamp, s.latitude, s.longitude, s.horizontalAccuracy,
                                         altitude, verticalAccuracy, s.speed, s.course});
}

void SensorRecordingWriter::whenFailed(std::function<void(const std::string &)> told) {
    std::lock_guard lock(_mutex);
    // Only failures from now on reach the callback; one that happened before is read with
    // failure().
    _told = std::move(told);
}

std::string SensorRecordingWriter::failure() {
    std::lock_guard lock(_mutex);
    // Empty for as long as every write has worked.
    return _failure;
}

} // namespace platform::motion
