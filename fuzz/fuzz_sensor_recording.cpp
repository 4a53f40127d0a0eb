// Reads arbitrary bytes as a sensor recording, the way --source replay: reads one: any input
// ends as samples or as a reason, never a crash or a hang. A recording read has a sample, and
// every number in it is finite, since the pacing thread waits for its times.
#include "platform/motion/SensorRecording.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>

using platform::motion::SensorRecording;

namespace {

void requireFinite(std::initializer_list<double> values) {
    for (const double value : values) {
        if (!std::isfinite(value)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char *>(data), size));
    const auto read = SensorRecording::read(input, "input");
    if (!read) {
        if (read.error().empty()) {
            std::abort();
        }
        return 0;
    }
    const SensorRecording &recording = read.value();
    if (recording.empty()) {
        std::abort();
    }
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
        requireFinite({l.timestamp, s.latitude, s.longitude, s.horizontalAccuracy, s.altitude,
                       s.verticalAccuracy, s.speed, s.course});
    }
    return 0;
}
