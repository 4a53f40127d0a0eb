// A place that does not move: a location with its latitude and longitude (degrees) and its
// height (metres).
#pragma once

#include "app/shell/GPLocation.h"

class GPStaticLocation : public GPLocation {
public:
    static constexpr const char *className = "GPStaticLocation";

    // The object must be of the entity "StaticLocation".
    using GPLocation::GPLocation;
    static GPStaticLocation initInContext(platform::persistence::ManagedObjectContext &context);

    std::optional<double> latitude() const { return number("latitude"); }
    void setLatitude(std::optional<double> latitude) { setNumber("latitude", latitude); }
    std::optional<double> longitude() const { return number("longitude"); }
    void setLongitude(std::optional<double> longitude) { setNumber("longitude", longitude); }
    std::optional<double> height() const { return number("height"); }
    void setHeight(std::optional<double> height) { setNumber("height", height); }
};
