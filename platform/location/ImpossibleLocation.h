// Locations no place on or near the earth can have, whichever source reports them (a daemon that
// lies, a receiver that fails, an edited recording). Such a location is dropped, never shown:
// its numbers would fill the read-outs with hundreds of digits or "inf".
//
//   value                                  possible when
//   latitude                               from -90 to 90 degrees
//   longitude                              from -180 to 180 degrees
//   horizontalAccuracy, verticalAccuracy   at most the way round the earth (negative: not valid)
//   altitude                               at most the way round the earth from sea level
//                                          (or not known)
//   speed                                  at most the speed of light (negative: not valid)
//
// The course is not looked at: every number reads as an angle.
#pragma once

#include "platform/location/LocationSource.h"

namespace platform::location {

// The equator's length in metres: no error estimate of a place on the earth, nor its height,
// comes near it.
constexpr double wayRoundTheEarth = 40'075'017;
constexpr double speedOfLight = 299'792'458; // metres per second

// Why no place on or near the earth can have the location ("a latitude beyond 90 degrees"), or
// nullptr when one can. A value that is not a number is impossible too.
const char *impossibilityOfLocation(const LocationSample &location);

} // namespace platform::location
