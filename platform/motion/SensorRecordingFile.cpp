// Reading recording files once to check them, and again per stream as they play.
#include "platform/motion/SensorRecordingFile.h"

#include "platform/foundation/ByteOrderMark.h"
#include "platform/log/SystemLog.h"
#include "platform/motion/SensorRecording.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::motion {
namespace {

// The header without its version, and the version this program reads.
constexpr std::string_view headerStart = "# vorlund sensor recording ";
static_assert(SensorRecordingFile::header.starts_with(headerStart));
constexpr std::string_view readVersion = SensorRecordingFile::header.substr(headerStart.size());

// How many numbers each stream's line holds after its name, time first.
constexpr std::array<std::size_t, recordedStreamCount> valueCounts = {4, 10, 7, 8};
constexpr std::size_t mostValues = 10;

// A line, the last line when the file ends before its line end, no more lines, a line longer
// than the limit that a line end follows, or a read that failed (errno says why).
enum class LineRead { line, lastUnended, end, tooLong, failed };

// Whether the text, which holds no LF, holds a CR that ends no line: one followed by more text
// than the zeros a crash may leave after a line cut between its CR and its LF.
bool holdsLoneCarriageReturn(std::string_view text) {
    for (std::size_t at = text.find('\r'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('\r', at + 1)) {
        if (text[at + 1] != '\0') {
            return true;
        }
    }
    return false;
}

// The lines of a file from an offset up to another, read in large pieces with pread, so that
// readers of one descriptor never disturb one another. A line is held only up to the longest
// line's length: one longer is passed piece by piece to its end, so that a last line of any
// length (a crash can leave a run of zeros of megabytes at a file's end) takes no more memory
// than a short one.
class LineReader {
public:
    LineReader(int file, std::uint64_t offset, std::uint64_t end, std::uint64_t line)
        : _file(file), _offset(offset), _readTo(offset), _end(end), _line(line),
          _buffer(new char[capacity]) {}

    // The next line, without its end (LF or CR LF), of at most maximumLineLength characters;
    // valid until the next call. The last line without a line end comes as it stands, a CR
    // included, and empty when it is longer than that.
    LineRead next(std::string_view &line) {
        if (_size - _begin < window && !_ended && !fill()) {
            return LineRead::failed;
        }
        const char *start = _buffer.get() + _begin;
        const std::size_t available = _size - _begin;
        if (const void *lineEnd = std::memchr(start, '\n', std::min(available, window))) {
            std::size_t length = std::size_t(static_cast<const char *>(lineEnd) - start);
            take(length + 1);
            if (length > 0 && start[length - 1] == '\r') {
                --length;
            }
            if (length > SensorRecording::maximumLineLength) {
                return LineRead::tooLong;
            }
            line = std::string_view(start, length);
            return LineRead::line;
        }
        if (available >= window) {
            line = {};
            // A file whose lines end in CR alone reads as one long line, and is refused as one
            // rather than taken for a recording cut in its first line.
            return holdsLoneCarriageReturn(std::string_view(start, window)) ? LineRead::tooLong
                                                                            : passLongLine();
        }
        if (available == 0) {
            return LineRead::end;
        }
        take(available);
        line = std::string_view(start, available);
        return LineRead::lastUnended;
    }

    // Where the next line starts, and its number.
    std::uint64_t offset() const { return _offset; }
    std::uint64_t lineNumber() const { return _line; }
    // Whether the file ended before the offset it was to be read to.
    bool endedEarly() const { return _ended && _readTo < _end; }

private:
    static constexpr std::size_t capacity = 65536;
    // The longest line with its line end (a CR, the LF).
    static constexpr std::size_t window = SensorRecording::maximumLineLength + 2;
    static_assert(capacity > window);

    void take(std::size_t count) {
        pass(count);
        ++_line;
    }
    void pass(std::size_t count) {
        _begin += count;
        _offset += count;
    }

    // Passes a line that has no line end within the longest line's length, to its end: too long
    // when a line end comes, else the file's last line, cut short.
    LineRead passLongLine() {
        for (;;) {
            const char *start = _buffer.get() + _begin;
            if (const void *lineEnd = std::memchr(start, '\n', _size - _begin)) {
                take(std::size_t(static_cast<const char *>(lineEnd) - start) + 1);
                return LineRead::tooLong;
            }
            pass(_size - _begin);
            if (_ended) {
                ++_line;
                return LineRead::lastUnended;
            }
            if (!fill()) {
                return LineRead::failed;
            }
        }
    }

    // Reads on, after the bytes not yet taken, until the buffer is full or the file ends.
    bool fill() {
        std::memmove(_buffer.get(), _buffer.get() + _begin, _size - _begin);
        _size -= _begin;
        _begin = 0;
        while (_size < capacity && !_ended) {
            const std::size_t wanted =
                std::size_t(std::min<std::uint64_t>(capacity - _size, _end - _readTo));
            if (wanted == 0) {
                _ended = true;
                break;
            }
            const ssize_t count = ::pread(_file, _buffer.get() + _size, wanted, off_t(_readTo));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                return false;
            }
            _ended = count == 0;
            _size += std::size_t(count);
            _readTo += std::uint64_t(count);
        }
        return true;
    }

    const int _file;
    std::uint64_t _offset;
    std::uint64_t _readTo;
    const std::uint64_t _end;
    std::uint64_t _line;
    bool _ended = false;
    std::unique_ptr<char[]> _buffer;
    std::size_t _begin = 0;
    std::size_t _size = 0;
};

// The numbers of a line after its stream name, the first `mostValues` of them kept in `values`;
// or false when one does not read as a finite number (a time of infinity is never due; a value
// of it draws nothing).
bool readNumbers(std::string_view text, std::array<double, mostValues> &values,
                 std::size_t &count) {
    count = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && text[position] == ' ') {
            ++position;
        }
        if (position == text.size()) {
            break;
        }
        double value = 0;
        const auto [end, error] =
            std::from_chars(text.data() + position, text.data() + text.size(), value);
        if (error != std::errc() || (end != text.data() + text.size() && *end != ' ') ||
            !std::isfinite(value)) {
            return false;
        }
        if (count < mostValues) {
            values[count] = value;
        }
        ++count;
        position = std::size_t(end - text.data());
    }
    return true;
}

enum class LineKind { sample, notANumber, notASample };

// A line that is neither empty nor a comment, read as a sample.
LineKind readSample(std::string_view line, RecordedSample &sample) {
    const std::size_t space = std::min(line.find(' '), line.size());
    const std::string_view name = line.substr(0, space);
    std::array<double, mostValues> n{};
    std::size_t count = 0;
    if (!readNumbers(line.substr(space), n, count)) {
        return LineKind::notANumber;
    }
    const auto stream = std::find(SensorRecordingFile::streamNames.begin(),
                                  SensorRecordingFile::streamNames.end(), name);
    if (stream == SensorRecordingFile::streamNames.end() ||
        count != valueCounts[std::size_t(stream - SensorRecordingFile::streamNames.begin())]) {
        return LineKind::notASample;
    }
    const auto vectorAt = [&n](std::size_t first) -> Vector3 {
        return {n[first], n[first + 1], n[first + 2]};
    };
    switch (RecordedStream(stream - SensorRecordingFile::streamNames.begin())) {
    case RecordedStream::accelerometer:
        sample = AccelerometerSample{vectorAt(1), n[0]};
        break;
    case RecordedStream::deviceMotion:
        sample = DeviceMotionSample{vectorAt(1), n[4], n[5], n[6], vectorAt(7), n[0]};
        break;
    case RecordedStream::heading:
        sample = HeadingSample{vectorAt(1), n[4], n[5], n[6], n[0]};
        break;
    case RecordedStream::location:
        sample = TimedLocation{
            {n[1], n[2], n[3], SensorRecordingFile::altitudeOf({n[4], n[5]}), n[5], n[6], n[7]},
            n[0]};
        break;
    }
    return LineKind::sample;
}

double timeOf(const RecordedSample &sample) {
    return std::visit([](const auto &s) { return s.timestamp; }, sample);
}

std::string linePrefix(const std::string &name, std::uint64_t line) {
    return name + ":" + std::to_string(line) + ": ";
}

} // namespace

// Reads one stream's lines, passing the others by their name alone.
class SensorRecordingFile::FileCursor : public RecordedSamples::Cursor {
public:
    FileCursor(std::shared_ptr<const SensorRecordingFile> file, RecordedStream stream,
               RecordingPlace from)
        : _file(std::move(file)), _stream(stream),
          _reader(_file->_file.get(), from.line > 0 ? from.offset : _file->_start, _file->_end,
                  std::max<std::uint64_t>(from.line, 1)) {}

    bool next(RecordedSample &sample) override {
        const std::string_view name = streamNames[std::size_t(_stream)];
        while (_failure.empty()) {
            const std::uint64_t number = _reader.lineNumber();
            std::string_view line;
            const LineRead read = _reader.next(line);
            if ((read == LineRead::end || read == LineRead::lastUnended) && _reader.endedEarly()) {
                fail(number, "the file is shorter than when it was opened");
                continue;
            }
            switch (read) {
            case LineRead::end:
                return false;
            case LineRead::failed:
                fail(number, std::string("cannot read: ") + std::strerror(errno));
                continue;
            // The lines that play all end in a line end, and none is too long.
            case LineRead::tooLong:
            case LineRead::lastUnended:
                fail(number, "changed since it was opened");
                continue;
            case LineRead::line:
                break;
            }
            if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ' ') {
                continue;
            }
            if (readSample(line, sample) != LineKind::sample ||
                sample.index() != std::size_t(_stream)) {
                fail(number, "changed since it was opened");
                continue;
            }
            return true;
        }
        return false;
    }

    RecordingPlace place() const override { return {_reader.offset(), _reader.lineNumber()}; }
    std::string failure() const override { return _failure; }

private:
    void fail(std::uint64_t line, const std::string &what) {
        _failure = linePrefix(_file->_name, line) + what + "; its " +
                   std::string(streamNames[std::size_t(_stream)]) + " samples end here";
        _file->streamFailed(_failure);
    }

    const std::shared_ptr<const SensorRecordingFile> _file;
    const RecordedStream _stream;
    LineReader _reader;
    std::string _failure;
};

SensorRecordingFile::RecordedAltitude
SensorRecordingFile::recordedAltitude(const location::LocationSample &location) {
    if (!location.altitude) {
        return {0, -1};
    }
    return {*location.altitude, location.verticalAccuracy};
}

std::optional<double> SensorRecordingFile::altitudeOf(RecordedAltitude recorded) {
    if (recorded.altitude == 0 && recorded.verticalAccuracy < 0) {
        return std::nullopt;
    }
    return recorded.altitude;
}

Outcome<std::shared_ptr<const SensorRecordingFile>>
SensorRecordingFile::open(const std::filesystem::path &file) {
    FileDescriptor descriptor = openRegularFile(file.c_str());
    if (!descriptor.valid()) {
        return Failure{file.string() +
                       (errno == EINVAL ? std::string(": cannot read: not a regular file")
                                        : std::string(": cannot open: ") + std::strerror(errno))};
    }
    return open(std::move(descriptor), file.string());
}

Outcome<std::shared_ptr<const SensorRecordingFile>> SensorRecordingFile::open(FileDescriptor file,
                                                                              std::string name) {
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return Failure{name + ": cannot read: " + std::strerror(errno)};
    }
    if (!S_ISREG(status.st_mode)) {
        return Failure{name + ": cannot read: not a regular file"};
    }
    Outcome<Contents> contents = check(file, name, std::uint64_t(status.st_size));
    if (!contents) {
        return Failure{contents.error()};
    }
    return std::shared_ptr<const SensorRecordingFile>(
        new SensorRecordingFile(std::move(file), std::move(name), std::move(contents).value()));
}

Outcome<SensorRecordingFile::Contents> SensorRecordingFile::check(const FileDescriptor &file,
                                                                  const std::string &name,
                                                                  std::uint64_t size) {
    Contents contents;
    char start[utf8ByteOrderMark.size()];
    ssize_t count = 0;
    do {
        count = ::pread(file.get(), start, sizeof start, 0);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return Failure{name + ": cannot read: " + std::strerror(errno)};
    }
    if (std::string_view(start, std::size_t(count)) == utf8ByteOrderMark) {
        contents.start = utf8ByteOrderMark.size();
    }
    double first = std::numeric_limits<double>::infinity();
    // What the file holds as it is opened: a line written on meanwhile is not yet whole.
    LineReader reader(file.get(), contents.start, size, 1);
    RecordedSample sample;
    for (;;) {
        const std::uint64_t number = reader.lineNumber();
        const std::uint64_t lineStart = reader.offset();
        const auto fail = [&](const std::string &what) {
            return Failure{linePrefix(name, number) + what};
        };
        std::string_view line;
        const LineRead read = reader.next(line);
        if (read == LineRead::end) {
            break;
        }
        if (read == LineRead::failed) {
            return Failure{name + ": cannot read: " + std::strerror(errno)};
        }
        if (read == LineRead::tooLong) {
            return fail("a line is longer than the longest sample line");
        }
        if (number == 1 && line.starts_with(headerStart)) {
            std::string_view version = line.substr(headerStart.size());
            version.remove_prefix(std::min(version.find_first_not_of(' '), version.size()));
            version.remove_suffix(version.size() - (version.find_last_not_of(' ') + 1));
            if (version != readVersion) {
                return fail("the recording's version is \"" + std::string(version) +
                            "\"; this program reads version " + std::string(readVersion));
            }
        }
        // Whole lines end in a line end: a last line without one, of any length, is what a
        // kill, a full disk or a crash (a run of zeros) left of it, even where what is left
        // reads as a sample (its last number may have lost digits).
        if (read == LineRead::lastUnended) {
            contents.cutShort = fail("the last line is cut short and left out").message;
            contents.end = lineStart;
            break;
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const LineKind kind = readSample(line, sample);
        if (kind == LineKind::notANumber) {
            return fail("a value is not a number");
        }
        if (kind == LineKind::notASample) {
            return fail("not a sample line");
        }
        contents.holds[sample.index()] = true;
        first = std::min(first, timeOf(sample));
    }
    if (contents.cutShort.empty()) {
        contents.end = reader.offset();
    }
    if (std::isinf(first)) {
        return Failure{"no samples in " + name +
                       (contents.cutShort.empty() ? "" : "; " + contents.cutShort)};
    }
    contents.firstTime = first;
    return contents;
}

SensorRecordingFile::SensorRecordingFile(FileDescriptor file, std::string name, Contents contents)
    : _file(std::move(file)), _name(std::move(name)), _start(contents.start), _end(contents.end),
      _holds(contents.holds), _firstTime(contents.firstTime),
      _cutShort(std::move(contents.cutShort)) {}

void SensorRecordingFile::whenStreamsFail(std::function<void(const std::string &)> told) const {
    std::lock_guard lock(_failureMutex);
    _told = std::move(told);
}

void SensorRecordingFile::streamFailed(const std::string &failure) const {
    std::function<void(const std::string &)> told;
    {
        std::lock_guard lock(_failureMutex);
        if (std::exchange(_failureSaid, true)) {
            return;
        }
        told = _told;
    }
    if (told) {
        told(failure);
    } else {
        systemLogAndStandardError(LogLevel::error, "%s: %s", program_invocation_short_name,
                                  failure.c_str());
    }
}

std::unique_ptr<RecordedSamples::Cursor> SensorRecordingFile::samples(RecordedStream stream,
                                                                      RecordingPlace from) const {
    return std::make_unique<FileCursor>(shared_from_this(), stream, from);
}

} // namespace platform::motion
