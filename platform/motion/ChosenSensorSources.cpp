// The program's choice of sensor sources, kept for the sensor device's factory.
#include "platform/motion/ChosenSensorSources.h"

#include <mutex>
#include <utility>

namespace platform::motion {
namespace {

std::mutex chosenMutex;

SensorSources &chosen() {
    static SensorSources sources;
    return sources;
}

} // namespace

SensorSources chosenSensorSources() {
    {
        std::lock_guard lock(chosenMutex);
        if (chosen().motion) {
            return chosen();
        }
    }
    // "auto" always finds a source.
    return openSensorSources("auto").value();
}

void chooseSensorSources(SensorSources sources) {
    std::lock_guard lock(chosenMutex);
    chosen() = sources.motion ? std::move(sources) : SensorSources{};
}

} // namespace platform::motion
