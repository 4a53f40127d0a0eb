// Switching the location broadcast on and off: one broadcaster however often it is started, its
// notifications on the default centre, and nothing left behind by a stop.
#include "vorlund/framework/environment/iphone/GPSLocationBroadcast.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "tests/support/LocationSensorFixture.h"
#include "vorlund/framework/sensor/LocationInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::sensor;

namespace {

// Builds on a location sensor fixture with one LocationInput and observes "MGPSNotificationUpdate"
// on the default centre, recording each notification's latitude text so the tests can see what the
// broadcaster posts.
class GPSLocationBroadcastTest : public testsupport::LocationSensorFixture {
protected:
    GPSLocationBroadcastTest() : LocationSensorFixture({std::make_shared<LocationInput>()}) {
        token = platform::NotificationCenterImpl::defaultCenter().addObserver(
            "MGPSNotificationUpdate", [this](const platform::Notification &n) {
                // at() throws if a notification carries no latitude entry, which would fail the
                // test rather than record a gap.
                latitudes.push_back(n.userInfo.at("latitude"));
            });
    }
    // Broadcasting is process-wide static state, so it is stopped for the next test before the
    // observer that captures this is removed.
    ~GPSLocationBroadcastTest() override {
        GPSLocationBroadcast::stopBroadcasting();
        platform::NotificationCenterImpl::defaultCenter().removeObserver(token);
    }

    const Reference &input() { return recorder->input(LocationInput::vocabulary.type); }
    // Sends one raw reading through the device, with only its latitude set, to whatever is
    // listening on the input.
    void deliver(double latitude) {
        Location reading(input(), 0);
        reading.latitude = latitude;
        device->updateSensorInputRaw(input(), reading);
    }

    platform::NotificationCenter::ObserverToken token = 0;
    std::vector<std::string> latitudes;
};

TEST_F(GPSLocationBroadcastTest, StartingTwiceMakesOneBroadcasterAndOneStopEndsIt) {
    GPSLocationBroadcast::startBroadcasting();
    GPSLocationBroadcast::startBroadcasting();
    EXPECT_TRUE(GPSLocationBroadcast::isBroadcasting());
    // The second start adds no second reading under the input: one broadcaster however often it is
    // started.
    EXPECT_EQ(readingsUnder(input()), 1);
    deliver(47.5);
    // The latitude reaches the notification as the text "47.5".
    EXPECT_EQ(latitudes, std::vector<std::string>{"47.5"});

    GPSLocationBroadcast::stopBroadcasting();
    EXPECT_FALSE(GPSLocationBroadcast::isBroadcasting());
    // Stopping removes the broadcaster's reading, and a later delivery posts nothing, so latitudes
    // keeps its one entry.
    EXPECT_EQ(readingsUnder(input()), 0);
    deliver(48.5);
    EXPECT_EQ(latitudes.size(), 1u);
}

TEST_F(GPSLocationBroadcastTest, StopWithoutStartChangesNothing) {
    Location own(input(), 0);
    store->put(own);
    // The log is emptied here so that the check after the stop shows the stop wrote nothing, while
    // the test's own reading survives.
    recorder->takeLog();
    GPSLocationBroadcast::stopBroadcasting();
    EXPECT_FALSE(GPSLocationBroadcast::isBroadcasting());
    EXPECT_EQ(readingsUnder(input()), 1);
    EXPECT_TRUE(recorder->takeLog().empty());
}

TEST_F(GPSLocationBroadcastTest, EveryStartPutsAFreshReading) {
    GPSLocationBroadcast::startBroadcasting();
    const auto first = store->query(input(), Location::vocabulary.type, false, MCriterionTrue(), 0,
                                    -1, MStringCRef());
    GPSLocationBroadcast::stopBroadcasting();
    GPSLocationBroadcast::startBroadcasting();
    const auto second = store->query(input(), Location::vocabulary.type, false, MCriterionTrue(), 0,
                                     -1, MStringCRef());
    ASSERT_EQ(first->size(), 1u);
    ASSERT_EQ(second->size(), 1u);
    // Each start puts a new reading with its own instance identifier instead of reusing the one
    // from before the stop.
    EXPECT_NE((*first)[0]->getInstanceId(), (*second)[0]->getInstanceId());
}

} // namespace
