// Reads arbitrary bytes as a sensor recording, the way --source replay: reads one: any input
// ends as samples or as a reason, never a crash or a hang. A recording read has a sample, and
// every number in it is finite, since the pacing thread waits for its times. What the check at
// opening finds (the streams it holds, the first time) is what its streams then play, and a
// stream started again where it stood plays the rest of its samples.
#include "platform/motion/SensorRecording.h"
#include "platform/motion/SensorRecordingFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace platform::motion;

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void requireFinite(std::initializer_list<double> values) {
    for (const double value : values) {
        require(std::isfinite(value));
    }
}

// The stream is held when it has samples; a reader made where another stood after half of them
// reads the other half.
template <class Sample>
void requireResumable(const RecordedSamples &recording, const std::vector<Sample> &samples) {
    require(recording.holds(recordedStreamOf<Sample>()) == !samples.empty());
    RecordedStreamReader<Sample> reader(recording);
    for (size_t index = 0; index < samples.size() / 2; ++index) {
        reader.advance();
    }
    std::vector<Sample> rest;
    for (RecordedStreamReader<Sample> resumed(recording, reader.place()); resumed.current();
         resumed.advance()) {
        rest.push_back(*resumed.current());
    }
    require(rest == std::vector<Sample>(samples.begin() + std::ptrdiff_t(samples.size() / 2),
                                        samples.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The reader reads files: the input is one, in memory.
    platform::FileDescriptor file(memfd_create("input", MFD_CLOEXEC));
    require(file.valid());
    for (size_t written = 0; written < size;) {
        const ssize_t count = ::write(file.get(), data + written, size - written);
        require(count > 0);
        written += size_t(count);
    }
    const auto opened = SensorRecordingFile::open(std::move(file), "input");
    if (!opened) {
        require(!opened.error().empty());
        return 0;
    }
    const SensorRecordingFile &recordingFile = *opened.value();
    const auto read = SensorRecording::read(recordingFile);
    require(read.succeeded());
    const SensorRecording &recording = read.value();
    require(!recording.empty());
    require(recording.cutShort == recordingFile.cutShort());
    require(recording.firstTime() == recordingFile.firstTime());
    requireResumable(recordingFile, recording.accelerometer);
    requireResumable(recordingFile, recording.deviceMotion);
    requireResumable(recordingFile, recording.heading);
    requireResumable(recordingFile, recording.location);
    for (const auto &s : recording.accelerometer) {
        requireFinite({s.timestamp, s.acceleration.x, s.acceleration.y, s.acceleration.z});
    }
    for (const auto &s : recording.deviceMotion) {
        requireFinite({s.timestamp, s.rotationRate.x, s.rotationRate.y, s.rotationRate.z, s.yaw,
                       s.pitch, s.roll, s.gravity.x, s.gravity.y, s.gravity.z});
    }
    for (const auto &s : recording.heading) {
        requireFinite({s.timestamp, s.field.x, s.field.y, s.field.z, s.magneticHeading,
                       s.trueHeading, s.headingAccuracy});
    }
    for (const auto &l : recording.location) {
        const auto &s = l.sample;
        requireFinite({l.timestamp, s.latitude, s.longitude, s.horizontalAccuracy,
                       s.altitude.value_or(0), s.verticalAccuracy, s.speed, s.course});
    }
    return 0;
}
