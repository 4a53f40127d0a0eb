// Reading and writing sensor recordings.
#include "platform/motion/SensorRecording.h"

#include "platform/log/SystemLog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace platform::motion {
namespace {

constexpr const char *header = "# vorlund sensor recording 1";

// A line, the last line when the file ends before its line end, no more lines, or a line
// longer than the limit.
enum class LineRead { line, lastUnended, end, tooLong };

// The next line, without its end (LF or CR LF), of at most `limit` characters; a file that
// holds no line end (a device of endless zeros) is read no further than that.
LineRead readLine(std::istream &input, std::string &line, size_t limit) {
    line.clear();
    std::streambuf &buffer = *input.rdbuf();
    for (;;) {
        const int character = buffer.sbumpc();
        if (character == std::char_traits<char>::eof()) {
            return line.empty() ? LineRead::end : LineRead::lastUnended;
        }
        if (character == '\n') {
            break;
        }
        if (line.size() == limit + 1) { // room for a CR before the LF
            return LineRead::tooLong;
        }
        line.push_back(char(character));
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line.size() > limit ? LineRead::tooLong : LineRead::line;
}

// The numbers of a line after its stream name, or false when one does not read as a finite
// number (a time of infinity is never due; a value of it draws nothing).
bool readNumbers(std::string_view text, std::vector<double> &numbers) {
    numbers.clear();
    size_t position = 0;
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
        numbers.push_back(value);
        position = size_t(end - text.data());
    }
    return true;
}

Vector3 vectorAt(const std::vector<double> &n, size_t first) {
    return {n[first], n[first + 1], n[first + 2]};
}

// The bytes of an open file as a stream, read in large pieces.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(const FileDescriptor &file) : _file(file) {}

protected:
    int_type underflow() override {
        ssize_t count = 0;
        do {
            count = ::read(_file.get(), _bytes.data(), _bytes.size());
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            throw std::ios_base::failure(std::strerror(errno));
        }
        if (count == 0) {
            return traits_type::eof();
        }
        setg(_bytes.data(), _bytes.data(), _bytes.data() + count);
        return traits_type::to_int_type(_bytes[0]);
    }

private:
    const FileDescriptor &_file;
    std::array<char, 65536> _bytes;
};

// Writes all of the text, as far as the file takes it.
bool writeWhole(const FileDescriptor &file, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(file.get(), text.data(), text.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        text.remove_prefix(size_t(count));
    }
    return true;
}

} // namespace

double SensorRecording::firstTime() const {
    double first = std::numeric_limits<double>::infinity();
    const auto earliest = [&first](const auto &samples, auto timeOf) {
        for (const auto &sample : samples) {
            first = std::min(first, timeOf(sample));
        }
    };
    const auto timestamp = [](const auto &sample) { return sample.timestamp; };
    earliest(accelerometer, timestamp);
    earliest(deviceMotion, timestamp);
    earliest(heading, timestamp);
    earliest(location, timestamp);
    return std::isinf(first) ? 0 : first;
}

Outcome<SensorRecording> SensorRecording::read(const std::filesystem::path &file) {
    const FileDescriptor descriptor = openRegularFile(file.c_str());
    if (!descriptor.valid()) {
        return Failure{file.string() +
                       (errno == EINVAL ? std::string(": cannot read: not a regular file")
                                        : std::string(": cannot open: ") + std::strerror(errno))};
    }
    DescriptorBuffer buffer(descriptor);
    std::istream input(&buffer);
    try {
        return read(input, file.string());
    } catch (const std::ios_base::failure &failure) {
        return Failure{file.string() + ": cannot read: " + failure.what()};
    }
}

Outcome<SensorRecording> SensorRecording::read(std::istream &input, const std::string &name) {
    SensorRecording recording;
    std::string line;
    std::vector<double> n;
    for (int number = 1;; ++number) {
        const auto fail = [&](const char *what) {
            return Failure{name + ":" + std::to_string(number) + ": " + what};
        };
        const LineRead read = readLine(input, line, maximumLineLength);
        if (read == LineRead::end) {
            break;
        }
        if (read == LineRead::tooLong) {
            return fail("a line is longer than the longest sample line");
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t space = line.find(' ');
        const std::string stream = line.substr(0, space);
        const std::string_view rest =
            space == std::string::npos ? std::string_view() : std::string_view(line).substr(space);
        const bool numbers = readNumbers(rest, n);
        const bool sample = numbers && ((stream == "accelerometer" && n.size() == 4) ||
                                        (stream == "device-motion" && n.size() == 10) ||
                                        (stream == "heading" && n.size() == 7) ||
                                        (stream == "location" && n.size() == 8));
        // Whole lines end in a line end; one without that does not read is what a kill or a
        // full disk left of the last sample.
        if (!sample && read == LineRead::lastUnended) {
            recording.cutShort = fail("the last line is cut short and left out").message;
            break;
        }
        if (!numbers) {
            return fail("a value is not a number");
        }
        if (stream == "accelerometer" && n.size() == 4) {
            recording.accelerometer.push_back({vectorAt(n, 1), n[0]});
        } else if (stream == "device-motion" && n.size() == 10) {
            recording.deviceMotion.push_back(
                {vectorAt(n, 1), n[4], n[5], n[6], vectorAt(n, 7), n[0]});
        } else if (stream == "heading" && n.size() == 7) {
            recording.heading.push_back({vectorAt(n, 1), n[4], n[5], n[6], n[0]});
        } else if (stream == "location" && n.size() == 8) {
            recording.location.push_back({{n[1], n[2], n[3], n[4], n[5], n[6], n[7]}, n[0]});
        } else {
            return fail("not a sample line");
        }
    }
    if (recording.empty()) {
        return Failure{"no samples in " + name};
    }
    return recording;
}

Outcome<std::unique_ptr<SensorRecordingWriter>>
SensorRecordingWriter::create(const std::filesystem::path &file) {
    FileDescriptor descriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!descriptor.valid() || !writeWhole(descriptor, std::string(header) + "\n")) {
        return Failure{file.string() + ": cannot create: " + std::strerror(errno)};
    }
    return std::unique_ptr<SensorRecordingWriter>(
        new SensorRecordingWriter(std::move(descriptor), file.string()));
}

SensorRecordingWriter::SensorRecordingWriter(FileDescriptor file, std::string path)
    : _file(std::move(file)), _path(std::move(path)) {}

SensorRecordingWriter::~SensorRecordingWriter() {
    flush();
}

void SensorRecordingWriter::writeLine(const char *stream, std::initializer_list<double> values) {
    std::string line = stream;
    char number[32];
    for (double value : values) {
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        line += ' ';
        line.append(number, end);
    }
    line += '\n';
    std::lock_guard lock(_mutex);
    if (!writeWhole(_file, line)) {
        _failed = true;
    }
}

void SensorRecordingWriter::write(const AccelerometerSample &s) {
    writeLine("accelerometer", {s.timestamp, s.acceleration.x, s.acceleration.y, s.acceleration.z});
}

void SensorRecordingWriter::write(const DeviceMotionSample &s) {
    writeLine("device-motion", {s.timestamp, s.rotationRate.x, s.rotationRate.y, s.rotationRate.z,
                                s.yaw, s.pitch, s.roll, s.gravity.x, s.gravity.y, s.gravity.z});
}

void SensorRecordingWriter::write(const HeadingSample &s) {
    writeLine("heading", {s.timestamp, s.field.x, s.field.y, s.field.z, s.magneticHeading,
                          s.trueHeading, s.headingAccuracy});
}

void SensorRecordingWriter::write(const TimedLocation &l) {
    const auto &s = l.sample;
    writeLine("location", {l.timestamp, s.latitude, s.longitude, s.horizontalAccuracy, s.altitude,
                           s.verticalAccuracy, s.speed, s.course});
}

bool SensorRecordingWriter::flush() {
    std::lock_guard lock(_mutex);
    if (_failed) {
        systemLog(LogLevel::error, "sensor recording %s: write failed", _path.c_str());
        _failed = false; // one line per failure report
        return false;
    }
    return true;
}

} // namespace platform::motion
