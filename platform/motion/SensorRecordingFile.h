// A recording file (SensorRecording.h) read as it is replayed. Opening it reads it once from
// start to end, in a buffer of a fixed size, so that a damaged line refuses the file before
// anything plays, as a recording held whole would; each stream's cursor then reads the file
// again as the stream plays. The file as it was opened is what plays: lines written to it later
// are not, and a stream whose lines no longer read as they did (the file cut or overwritten
// meanwhile) ends there, and the file says once where and why (whenStreamsFail).
#pragma once

#include "platform/Outcome.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/motion/RecordedSamples.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::motion {

class SensorRecordingFile : public RecordedSamples,
                            public std::enable_shared_from_this<SensorRecordingFile> {
public:
    // The first line a recording of the version this program reads starts with.
    static constexpr std::string_view header = "# vorlund sensor recording 1";
    // Each stream's name at the start of its lines.
    static constexpr std::array<std::string_view, recordedStreamCount> streamNames = {
        "accelerometer", "device-motion", "heading", "location"};

    // A location's altitude and vertical accuracy as its line holds them. The numbers of a line
    // are finite: an altitude that is not known is written 0 with a negative vertical accuracy
    // (what recordings have always held for a fix without altitude), and such a pair reads back
    // as not known.
    struct RecordedAltitude {
        double altitude;
        double verticalAccuracy;
    };
    static RecordedAltitude recordedAltitude(const location::LocationSample &location);
    static std::optional<double> altitudeOf(RecordedAltitude recorded);

    // The file, checked whole, or what is wrong with it ("<file>:<line>: ...").
    static Outcome<std::shared_ptr<const SensorRecordingFile>>
    open(const std::filesystem::path &file);
    // The same for a file already open, whose errors name it `name`.
    static Outcome<std::shared_ptr<const SensorRecordingFile>> open(FileDescriptor file,
                                                                    std::string name);

    bool holds(RecordedStream stream) const override { return _holds[int(stream)]; }
    double firstTime() const override { return _firstTime; }
    std::unique_ptr<Cursor> samples(RecordedStream stream, RecordingPlace from = {}) const override;
    // Empty, or where the file was cut and what was left out ("<file>:<line>: ...").
    const std::string &cutShort() const { return _cutShort; }

    // Calls `told` with the first failure a stream of this file meets as it plays (a cursor's
    // failure(): "<file>:<line>: ..."), on that stream's thread, once however many streams meet
    // one. Until it is set, the failure is said as "<program>: <failure>" on standard error and
    // in the log, for a program that goes on showing what it had. Any thread.
    void whenStreamsFail(std::function<void(const std::string &failure)> told) const;

private:
    class FileCursor;
    // What reading the file once finds.
    struct Contents {
        // Where its lines start (after a byte order mark), and where the last line that plays
        // ends.
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::array<bool, recordedStreamCount> holds{};
        double firstTime = 0;
        std::string cutShort;
    };
    // The file's first `size` bytes.
    static Outcome<Contents> check(const FileDescriptor &file, const std::string &name,
                                   std::uint64_t size);
    SensorRecordingFile(FileDescriptor file, std::string name, Contents contents);
    // Says the failure of a stream, unless one was said before.
    void streamFailed(const std::string &failure) const;

    const FileDescriptor _file;
    const std::string _name;
    const std::uint64_t _start;
    const std::uint64_t _end;
    const std::array<bool, recordedStreamCount> _holds;
    const double _firstTime;
    const std::string _cutShort;

    // What the streams' failures go to, and whether one has gone: not the recording, which never
    // changes.
    mutable std::mutex _failureMutex;
    mutable std::function<void(const std::string &)> _told;
    mutable bool _failureSaid = false;
};

} // namespace platform::motion
