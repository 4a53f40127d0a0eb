// A location source with a second listener to its failures: whoever starts the updates (the
// sensor driver, which logs a failure) hears of each failure as before, and then the relay's own
// handler, through which a program tells its user why no readings come (the GPS distance screen
// under its buttons, sensor-monitor on standard error). The relay also says when such a failure
// is over: at the first location after it, before that location goes on, so that a program can
// take back what it told.
#pragma once

#include "platform/location/LocationSource.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace platform::location {

class LocationFailureRelay : public LocationSource {
public:
    using RecoveryHandler = std::function<void()>;

    // onFailure runs on the source's thread, after the handler the updates were started with;
    // onRecovery there too, before the location it comes with. Both come in the order the
    // source met failure and location, so blocks they post to one run loop run in that order;
    // a location that was on its way to the main thread before the failure cannot take the
    // failure back. A failure of one run of updates is over at the first location of any later
    // run too.
    LocationFailureRelay(std::shared_ptr<LocationSource> source, ErrorHandler onFailure,
                         RecoveryHandler onRecovery = {})
        : _source(std::move(source)), _onFailure(std::move(onFailure)),
          _onRecovery(std::move(onRecovery)) {}

    bool isLocationServicesEnabled() const override { return _source->isLocationServicesEnabled(); }
    void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) override {
        _source->startUpdatingLocation(
            [onLocation = std::move(onLocation), onRecovery = _onRecovery,
             failed = _failed](const LocationSample &location) {
                if (failed->exchange(false) && onRecovery) {
                    onRecovery();
                }
                onLocation(location);
            },
            [onError = std::move(onError), onFailure = _onFailure,
             failed = _failed](const std::string &failure) {
                failed->store(true);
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
    RecoveryHandler _onRecovery;
    // Whether a failure was told and no location has come since; shared with the handlers, which
    // may run after the relay has gone.
    std::shared_ptr<std::atomic<bool>> _failed = std::make_shared<std::atomic<bool>>(false);
};

} // namespace platform::location
