// Geodesics on the WGS-84 ellipsoid through GeographicLib.
#include "platform/location/GeodesicDistance.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <limits>

namespace platform::location {

double geodesicDistance(double latitude1, double longitude1, double latitude2, double longitude2) {
    // GeographicLib answers NaN for a latitude beyond the poles; say so for every such input.
    if (!(std::abs(latitude1) <= 90) || !(std::abs(latitude2) <= 90)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(latitude1, longitude1, latitude2, longitude2, metres);
    return metres;
}

} // namespace platform::location
