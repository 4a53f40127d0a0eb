// A location source with a second listener to its failures: whoever starts the updates (the
// sensor driver, which logs a failure) hears of each failure as before, and then the relay's own
// handler, through which a program tells its user why no readings come (the GPS distance screen
// under its buttons, sensor-monitor on standard error).
#pragma once

#include "platform/location/LocationSource.h"

#include <memory>
#include <utility>

namespace platform::location {

class LocationFailureRelay : public LocationSource {
public:
    // onFailure runs on the source's thread, after the handler the updates were started with.
    LocationFailureRelay(std::shared_ptr<LocationSource> source, ErrorHandler onFailure)
        : _source(std::move(source)), _onFailure(std::move(onFailure)) {}

    bool isLocationServicesEnabled() const override { return _source->isLocationServicesEnabled(); }
    void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) override {
        _source->startUpdatingLocation(
            std::move(onLocation),
            [onError = std::move(onError), onFailure = _onFailure](const std::string &failure) {
                if (onError) {
                    onError(failure);
                }
                if (onFailure) {
                    onFailure(failure);
                }
            });
    }
    void stopUpdatingLocation() override { _source->stopUpdatingLocation(); }

private:
    std::shared_ptr<LocationSource> _source;
    ErrorHandler _onFailure;
};

} // namespace platform::location
