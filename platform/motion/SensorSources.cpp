// The sensor sources by name.
#include "platform/motion/SensorSources.h"

#include "platform/foundation/ProgramOptions.h"
#include "platform/location/GpsdLocationSource.h"
#include "platform/motion/IioMotionSource.h"
#include "platform/motion/ReplaySource.h"
#include "platform/motion/SimulatedDevice.h"

#include <algorithm>

namespace platform::motion {
namespace {

template <class Source> SensorSources both(std::shared_ptr<Source> source) {
    return {source, source, {}};
}

} // namespace

Outcome<SensorSources> openSensorSources(const std::string &name) {
    const std::string gpsd = "gpsd";
    if (name == gpsd || name.rfind(gpsd + ":", 0) == 0) {
        // Motion as "auto" finds it, location from the daemon.
        SensorSources sources = openSensorSources("auto").value();
        const std::string address = name.substr(std::min(name.size(), gpsd.size() + 1));
        const std::size_t colon = address.rfind(':');
        if (address.empty()) {
            sources.location = std::make_shared<location::GpsdLocationSource>();
        } else if (colon == std::string::npos) {
            sources.location = std::make_shared<location::GpsdLocationSource>(address);
        } else {
            // The library would take any text as the port and fail only at each connection.
            const std::string port = address.substr(colon + 1);
            if (const Outcome<long> number = wholeNumberValue(port, 1, 65535); !number) {
                return Failure{"the port of " + name + " " + number.error()};
            }
            sources.location =
                std::make_shared<location::GpsdLocationSource>(address.substr(0, colon), port);
        }
        return sources;
    }
    if (name == "auto" || name == "iio") {
        auto iio = IioMotionSource::open();
        if (iio) {
            return SensorSources{iio.value(), nullptr, {}};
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
        std::string cutShort = recording.value().cutShort;
        SensorSources sources = both(std::make_shared<ReplaySource>(std::move(recording).value()));
        sources.warning = std::move(cutShort);
        return sources;
    }
    return Failure{"unknown sensor source \"" + name + "\""};
}

} // namespace platform::motion
