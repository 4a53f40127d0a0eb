// The distance between two places from their latitude and longitude alone, as the location
// service reports it: the shortest path on the WGS-84 ellipsoid (GeographicLib's geodesics,
// accurate to nanometres anywhere, antipodes included), heights left out.
#pragma once

namespace platform::location {

// Metres between the two points (degrees). NaN when a latitude lies outside [-90, 90] or any
// coordinate is not a number.
double geodesicDistance(double latitude1, double longitude1, double latitude2, double longitude2);

} // namespace platform::location
