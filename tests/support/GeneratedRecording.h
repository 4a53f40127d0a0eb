// A recorded session of any length, written as the program's recorder writes one, for tests and
// benchmarks of what a replay takes over recordings of a few seconds, many minutes or a day.
#pragma once

#include "platform/motion/SensorRecording.h"

#include <cmath>
#include <filesystem>

namespace testsupport {

// The samples of the session's hundredth of a second `tick`: accelerations and device motion at
// 100 Hz, headings at 50 Hz and a fix a second, the streams starting apart. Twenty minutes hold
// about 15 MB of samples in 20 MB of text.
inline void writeRecordedTick(platform::motion::SensorRecordingWriter &writer, long tick) {
    using namespace platform::motion;
    const double time = 500 + double(tick) * 0.01;
    const double angle = double(tick) * 0.001;
    writer.write(AccelerometerSample{{std::sin(angle), 0.1, -std::cos(angle)}, time});
    writer.write(DeviceMotionSample{{0.01, 0.02, angle},
                                    angle,
                                    -angle,
                                    0.5,
                                    {std::sin(angle), 0, -std::cos(angle)},
                                    time + 0.003});
    if (tick % 2 == 0) {
        writer.write(
            HeadingSample{{20 + angle, -3, -40}, std::fmod(angle * 50, 360), 92, 5, time + 0.005});
    }
    if (tick % 100 == 0) {
        writer.write(TimedLocation{{47.5 + angle * 1e-4, 8.25, 4, 408, 9, 1.5, 271}, time + 0.007});
    }
}

// The session's first `seconds` as a new file; false when it cannot be written whole.
inline bool writeRecordedSession(const std::filesystem::path &file, int seconds) {
    auto writer = platform::motion::SensorRecordingWriter::create(file);
    if (!writer) {
        return false;
    }
    for (long tick = 0; tick < long(seconds) * 100; ++tick) {
        writeRecordedTick(*writer.value(), tick);
    }
    return writer.value()->failure().empty();
}

} // namespace testsupport
