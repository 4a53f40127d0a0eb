// The sensor sources by name.
#include "platform/motion/SensorSources.h"

#include "platform/motion/IioMotionSource.h"
#include "platform/motion/ReplaySource.h"
#include "platform/motion/SimulatedDevice.h"

namespace platform::motion {
namespace {

template <class Source> SensorSources both(std::shared_ptr<Source> source) {
    return {source, source};
}

} // namespace

Outcome<SensorSources> openSensorSources(const std::string &name) {
    if (name == "auto" || name == "iio") {
        auto iio = IioMotionSource::open();
        if (iio) {
            return SensorSources{iio.value(), nullptr};
        }
        if (name == "iio") {
            return Failure{iio.error()};
        }
        return both(std::make_shared<SimulatedDevice>());
    }
    if (name == "simulated") {
        return both(std::make_shared<SimulatedDevice>());
    }
    const std::string replay = "replay:";
    if (name.rfind(replay, 0) == 0) {
        auto recording = SensorRecording::read(name.substr(replay.size()));
        if (!recording) {
            return Failure{recording.error()};
        }
        return both(std::make_shared<ReplaySource>(std::move(recording).value()));
    }
    return Failure{"unknown sensor source \"" + name + "\""};
}

} // namespace platform::motion
