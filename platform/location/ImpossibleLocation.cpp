// The bounds of a possible location.
#include "platform/location/ImpossibleLocation.h"

#include <cmath>

namespace platform::location {

const char *impossibilityOfLocation(const LocationSample &location) {
    // Each comparison is written so that a value that is not a number fails it.
    if (!(std::abs(location.latitude) <= 90)) {
        return "a latitude beyond 90 degrees";
    }
    if (!(std::abs(location.longitude) <= 180)) {
        return "a longitude beyond 180 degrees";
    }
    if (!(location.horizontalAccuracy <= wayRoundTheEarth) ||
        !(location.verticalAccuracy <= wayRoundTheEarth)) {
        return "an error estimate beyond the way round the earth";
    }
    if (location.altitude && !(std::abs(*location.altitude) <= wayRoundTheEarth)) {
        return "an altitude beyond the way round the earth";
    }
    if (!(location.speed <= speedOfLight)) {
        return "a speed beyond the speed of light";
    }
    return nullptr;
}

} // namespace platform::location
