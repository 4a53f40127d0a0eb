// A recorded sensor session: every sample of every stream, so that a session can be played back
// exactly. The file is text, one sample per line, numbers in their shortest exact form (so a
// value reads back bit for bit), independent of the locale:
//
//   # vorlund sensor recording 1
//   accelerometer <time> <x> <y> <z>
//   device-motion <time> <rate x> <rate y> <rate z> <yaw> <pitch> <roll> <gravity x> <y> <z>
//   heading <time> <field x> <y> <z> <magnetic heading> <true heading> <accuracy>
//   location <time> <latitude> <longitude> <horizontal accuracy> <altitude>
//            <vertical accuracy> <speed> <course>
//
// Times are seconds since boot as the samples were taken (a location when it was delivered);
// every number is finite. An altitude that is not known is written 0 with a negative vertical
// accuracy, and reads back so (a known altitude of exactly 0 m without a vertical accuracy thus
// reads as not known). Lines starting with "#" and empty lines are ignored; a line may end
// in CR LF, and the file may start with a UTF-8 byte order mark (an editor's save). A first
// line that names another version of the format, a line longer than maximumLineLength, a
// damaged line, or a file without a sample, is refused. The one exception is a last line
// without a line end, whatever it holds and however long: a recording cut short (its writer
// killed, its disk full, or a crash, which can leave a run of zeros at a file's end) keeps the
// whole lines before it, and says where it was cut (cutShort). A file is read only when it is
// a regular file: a FIFO would hold the program until something wrote into it.
//
// A replay reads its file as it plays (SensorRecordingFile), so that a recording of a day takes
// no more memory than one of a minute; SensorRecording holds every sample, for the few that
// need them all at hand.
#pragma once

#include "platform/Outcome.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/motion/RecordedSamples.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::motion {

class SensorRecordingFile;

// A recording with every sample in memory.
struct SensorRecording : RecordedSamples {
    std::vector<AccelerometerSample> accelerometer;
    std::vector<DeviceMotionSample> deviceMotion;
    std::vector<HeadingSample> heading;
    std::vector<TimedLocation> location;
    // Empty, or where the file was cut and what was left out ("<file>:<line>: ...").
    std::string cutShort;

    // Far beyond the longest sample line (ten numbers of at most 24 characters).
    static constexpr size_t maximumLineLength = 1024;

    // The whole file, or what is wrong with it ("<file>:<line>: ...").
    static Outcome<SensorRecording> read(const std::filesystem::path &file);
    // Every sample of an opened recording file.
    static Outcome<SensorRecording> read(const SensorRecordingFile &file);

    bool empty() const {
        return accelerometer.empty() && deviceMotion.empty() && heading.empty() && location.empty();
    }
    bool holds(RecordedStream stream) const override;
    double firstTime() const override;
    // The place is the index of a sample in its stream.
    std::unique_ptr<Cursor> samples(RecordedStream stream, RecordingPlace from = {}) const override;
};

// Appends samples to a recording file as they come, from any thread. Each sample goes to the
// file whole, in one write of its line, before the writer returns: however the program ends
// (a signal, a kill, a reader of its output gone), the file holds whole lines only, up to the
// last sample handed on. A write that fails (a full disk) is cut back to the lines before it,
// and the recording stops there: a later sample that fitted would leave a gap in it.
class SensorRecordingWriter {
public:
    // A writer over a new (or truncated) file, or why it cannot be made.
    static Outcome<std::unique_ptr<SensorRecordingWriter>>
    create(const std::filesystem::path &file);
    SensorRecordingWriter(const SensorRecordingWriter &) = delete;
    SensorRecordingWriter &operator=(const SensorRecordingWriter &) = delete;

    void write(const AccelerometerSample &sample);
    void write(const DeviceMotionSample &sample);
    void write(const HeadingSample &sample);
    void write(const TimedLocation &location);

    // Calls `told` once, on the thread whose write failed, with why the recording stopped:
    // "<file>: <cause>: the recording stops after <n> readings", n the samples whole in the
    // file. Until it is set, that goes to the log. Any thread.
    void whenFailed(std::function<void(const std::string &failure)> told);
    // Empty, or why the recording stopped, as told.
    std::string failure();

private:
    SensorRecordingWriter(FileDescriptor file, std::string path, std::uint64_t size);
    void writeLine(RecordedStream stream, std::initializer_list<double> values);

    std::mutex _mutex;
    FileDescriptor _file;
    const std::string _path;
    // The bytes of the whole lines in the file, and how many of them are samples.
    std::uint64_t _wholeSize;
    std::uint64_t _samples = 0;
    std::string _failure;
    std::function<void(const std::string &)> _told;
};

} // namespace platform::motion
