// The relay's word that a failure is over: once, at the first location after it and before that
// location goes on, whichever run of updates the location belongs to.
#include "platform/location/LocationFailureRelay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using platform::location::LocationFailureRelay;
using platform::location::LocationSample;
using platform::location::LocationSource;

namespace {

// A source whose handlers the test calls, as the source's thread would.
class ScriptedSource : public LocationSource {
public:
    bool isLocationServicesEnabled() const override { return true; }
    void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) override {
        this->onLocation = std::move(onLocation);
        this->onError = std::move(onError);
    }
    void stopUpdatingLocation() override {}

    LocationHandler onLocation;
    ErrorHandler onError;
};

TEST(LocationFailureRelayTest, AFailureIsOverAtTheFirstLocationAfterItOfAnyRun) {
    const auto source = std::make_shared<ScriptedSource>();
    // What each listener heard, in order: L a location, E the starter's failure, F the relay's,
    // R the relay's word that the failure is over.
    std::string heard;
    LocationFailureRelay relay(
        source, [&](const std::string &) { heard += 'F'; }, [&] { heard += 'R'; });
    const auto start = [&] {
        relay.startUpdatingLocation([&](const LocationSample &) { heard += 'L'; },
                                    [&](const std::string &) { heard += 'E'; });
    };
    start();
    const LocationSample here{47.5, 8.25, 4, 408.2, 9, 1.5, 271.5};
    source->onLocation(here);
    source->onError("cannot reach");
    source->onError("cannot reach");
    source->onLocation(here);
    source->onLocation(here);
    EXPECT_EQ(heard, "LEFEFRLL");

    heard.clear();
    source->onError("lost the connection");
    relay.stopUpdatingLocation();
    start();
    source->onLocation(here);
    EXPECT_EQ(heard, "EFRL");
}

} // namespace
