// The device's position as the sensor driver sees it: whether location services are on, and
// location updates started with a handler and stopped again. Back ends (gpsd, the simulated
// device, recorded files) sit behind this one interface. Handlers run on a thread of the source;
// stopping never waits for a running handler (see MotionSource.h).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::location {

struct LocationSample {
    double latitude = 0; // degrees
    double longitude = 0;
    double horizontalAccuracy = 0;  // metres; negative when not valid
    std::optional<double> altitude; // metres above sea level; empty when not known
    double verticalAccuracy = 0;    // metres; negative when not valid (always without altitude)
    double speed = 0;               // metres per second; negative when not valid
    double course = 0;              // degrees from true north; negative when not valid
    bool operator==(const LocationSample &) const = default;
};

class LocationSource {
public:
    using LocationHandler = std::function<void(const LocationSample &)>;
    // A failure of the source, described in one line.
    using ErrorHandler = std::function<void(const std::string &)>;

    virtual ~LocationSource() = default;

    virtual bool isLocationServicesEnabled() const = 0;
    virtual void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) = 0;
    virtual void stopUpdatingLocation() = 0;
};

} // namespace platform::location
