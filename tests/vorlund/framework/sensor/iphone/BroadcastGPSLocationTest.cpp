// The location broadcast's listener over a real sensor device: what it puts into the sensor store,
// what the location sensor does, and what reaches an observer of "MGPSNotificationUpdate"; and the
// whole road from a GPS daemon (gpsfake) through the platform driver to the observer.
#include "vorlund/framework/sensor/iphone/BroadcastGPSLocation.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/GpsdLocationSource.h"
#include "platform/motion/SimulatedDevice.h"
#include "tests/support/GpsFake.h"
#include "tests/support/LocationSensorFixture.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/LocationInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDriver.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::sensor;
using testsupport::RecordingSensorDriver;

namespace {

using Log = std::vector<RecordingSensorDriver::Entry>;

// The double a notification value reads back as; nothing when the whole text is not a number.
std::optional<double> numberOf(const std::string &text) {
    // Parses with std::from_chars, which gives the correctly rounded double. It also requires the
    // parse to consume the whole text: "1.5x" stops at 'x', so ptr is short of the end and the
    // result is nullopt.
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Fixture whose recording driver offers an accelerometer input and a location input. It observes
// the update notification on its own center and keeps every posted notification in posted.
class BroadcastGPSLocationTest : public testsupport::LocationSensorFixture {
protected:
    BroadcastGPSLocationTest()
        : LocationSensorFixture(
              {std::make_shared<AccelerometerInput>(), std::make_shared<LocationInput>()}) {
        // The observer's lambda captures this, so the destructor body removes it through the token
        // before posted and center are destroyed.
        token =
            center.addObserver(BroadcastGPSLocation::updateNotification,
                               [this](const platform::Notification &n) { posted.push_back(n); });
    }
    ~BroadcastGPSLocationTest() override { center.removeObserver(token); }

    // The LocationInput object that the recording driver created for the store.
    const Reference &locationInput() { return recorder->input(LocationInput::vocabulary.type); }
    // A reading as the driver hands it to the device.
    void deliver(Location reading) { device->updateSensorInputRaw(locationInput(), reading); }

    platform::NotificationCenterImpl center;
    platform::NotificationCenter::ObserverToken token = 0;
    std::vector<platform::Notification> posted;
};

// Constructing the broadcaster puts one Location reading with a non-zero id under the location
// input. It is stored with that parent, and the driver logs one start message carrying the input's
// instance id.
TEST_F(BroadcastGPSLocationTest, SubscribesUnderTheLocationInputAndStartsTheSensor) {
    BroadcastGPSLocation broadcaster(context, center);

    EXPECT_NE(broadcaster.getReading().instanceId, 0u);
    EXPECT_EQ(readingsUnder(locationInput()), 1);
    auto stored = store->get(broadcaster.getReading());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getPartOf(), locationInput());
    EXPECT_EQ(recorder->takeLog(), (Log{{"startUpdatingLocation", locationInput().instanceId}}));
}

// Every one of the seven values travels as text in userInfo. Each must parse back to the identical
// double with the same sign, so the broadcast text has to round-trip exactly.
TEST_F(BroadcastGPSLocationTest, EveryReadingReachesTheObserverWithItsExactValues) {
    BroadcastGPSLocation broadcaster(context, center);
    struct Case {
        double longitude, latitude, accuracy, altitude, altitudeAccuracy, speed, course;
    };
    // The second row holds 0.1 + 0.2, which differs from 0.3, along with 1e-300, -0.0, the largest
    // double and the invalid course -1. The third holds the largest double below 180 and values
    // with long decimal expansions.
    const std::vector<Case> cases = {
        {8.5417, 47.3769, 5.0, 408.25, 3.0, 1.4, 271.5},
        // Values without a short decimal form, a negative zero, an invalid course (-1) and the
        // extremes of the range must all come back exactly.
        {-122.41941550000001, 0.1 + 0.2, 1e-300, -0.0, std::numeric_limits<double>::max(), 0.0,
         -1.0},
        {std::nextafter(180.0, 0.0), -90.0, 65.0, -430.5, 10.0, 33.3333333333333, 359.99999},
    };
    for (const Case &values : cases) {
        // A reading with id 0 under the location input, handed to the device the way the driver
        // hands it over.
        Location reading(locationInput(), 0);
        reading.longitude = values.longitude;
        reading.latitude = values.latitude;
        reading.accuracy = values.accuracy;
        reading.altitude = values.altitude;
        reading.altitudeAccuracy = values.altitudeAccuracy;
        reading.speed = values.speed;
        reading.course = values.course;
        // Cleared per row, so the size check counts only this delivery's posts.
        posted.clear();
        deliver(reading);

        ASSERT_EQ(posted.size(), 1u);
        const platform::Notification &n = posted.front();
        EXPECT_EQ(n.name, "MGPSNotificationUpdate");
        // The notification carries an empty object string.
        EXPECT_EQ(n.object, "");
        const std::map<std::string, double> expected = {
            {"longitude", values.longitude},
            {"latitude", values.latitude},
            {"accuracy", values.accuracy},
            {"altitude", values.altitude},
            {"altitudeAccuracy", values.altitudeAccuracy},
            {"speed", values.speed},
            {"course", values.course}};
        // The same size as the expected map, so userInfo holds no keys beyond the seven.
        ASSERT_EQ(n.userInfo.size(), expected.size());
        for (const auto &[key, value] : expected) {
            ASSERT_EQ(n.userInfo.count(key), 1u) << key;
            const auto number = numberOf(n.userInfo.at(key));
            ASSERT_TRUE(number) << key << ": " << n.userInfo.at(key);
            EXPECT_EQ(*number, value) << key;
            // -0.0 == 0.0 holds, so only signbit catches a negative zero that came back as "0".
            EXPECT_EQ(std::signbit(*number), std::signbit(value)) << key;
        }
    }
}

// Destroying the only consumer removes its reading from the store and logs one stop. A later
// delivery then posts nothing.
TEST_F(BroadcastGPSLocationTest, DestructionRemovesTheReadingStopsTheSensorAndTheBroadcast) {
    auto broadcaster = std::make_unique<BroadcastGPSLocation>(context, center);
    const Reference reading = broadcaster->getReading();
    // Discards the start logged by the constructor, so only the destructor's messages remain.
    recorder->takeLog();
    broadcaster.reset();

    EXPECT_FALSE(store->get(reading));
    EXPECT_EQ(recorder->takeLog(), (Log{{"stopUpdatingLocation", locationInput().instanceId}}));
    deliver(Location(locationInput(), 0));
    EXPECT_TRUE(posted.empty());
}

// A reading put by someone else keeps the location sensor running. The broadcaster coming and
// going therefore logs nothing, and once it is gone a delivery posts nothing.
TEST_F(BroadcastGPSLocationTest, AnotherConsumerKeepsTheSensorRunningAfterTheBroadcastStops) {
    Location own(locationInput(), 0);
    store->put(own);
    // Drops the start caused by the own reading.
    recorder->takeLog();
    {
        BroadcastGPSLocation broadcaster(context, center);
        // Two readings: the own one and the broadcaster's.
        EXPECT_EQ(readingsUnder(locationInput()), 2);
    }
    EXPECT_EQ(readingsUnder(locationInput()), 1);
    EXPECT_TRUE(recorder->takeLog().empty());
    deliver(Location(locationInput(), 0));
    EXPECT_TRUE(posted.empty());
}

// Each broadcaster puts a distinct reading and observes separately, so one delivery posts twice.
TEST_F(BroadcastGPSLocationTest, EachBroadcasterPutsAReadingOfItsOwn) {
    BroadcastGPSLocation first(context, center);
    BroadcastGPSLocation second(context, center);
    EXPECT_NE(first.getReading(), second.getReading());
    EXPECT_EQ(readingsUnder(locationInput()), 2);
    deliver(Location(locationInput(), 0));
    EXPECT_EQ(posted.size(), 2u);
}

// Disabling the driver removes the inputs together with the reading under them. The broadcaster's
// later destruction must cope with its reading already gone, and after re-enabling, a delivery
// posts nothing.
TEST_F(BroadcastGPSLocationTest, AReadingRemovedWithItsInputEndsTheBroadcastQuietly) {
    auto broadcaster = std::make_unique<BroadcastGPSLocation>(context, center);
    // Copied by value, so the count below still refers to the input from before the driver was
    // disabled.
    const Reference input = locationInput();
    device->disableDriver(); // the driver takes its inputs, and the reading with them, away
    EXPECT_EQ(readingsUnder(input), 0);
    broadcaster.reset();
    device->enableDriver();
    deliver(Location(locationInput(), 0));
    EXPECT_TRUE(posted.empty());
}

// sensorUpdated is called directly with MagneticField objects; as they are not Location readings,
// nothing is posted.
TEST_F(BroadcastGPSLocationTest, AnObjectOfAnotherClassPostsNothing) {
    BroadcastGPSLocation broadcaster(context, center);
    MagneticField field;
    broadcaster.sensorUpdated(device.get(), &field, &field);
    EXPECT_TRUE(posted.empty());
}

// A store without a LocationInput: the broadcaster puts and registers nothing, and posts nothing.
class BroadcastGPSLocationWithoutInputTest : public testsupport::LocationSensorFixture {
protected:
    // Only an accelerometer input exists, so no LocationInput is found.
    BroadcastGPSLocationWithoutInputTest()
        : LocationSensorFixture({std::make_shared<AccelerometerInput>()}) {}
};

// Without a location input, the broadcaster's reading stays none, no Location object enters the
// store, the driver logs nothing and no notification is posted.
TEST_F(BroadcastGPSLocationWithoutInputTest, StaysIdle) {
    platform::NotificationCenterImpl center;
    int posts = 0;
    center.addObserver(BroadcastGPSLocation::updateNotification,
                       [&](const platform::Notification &) { ++posts; });
    {
        BroadcastGPSLocation broadcaster(context, center);
        EXPECT_TRUE(broadcaster.getReading().isNone());
        // Counts every Location object in the store under an always-true criterion.
        EXPECT_EQ(store->count(Reference(), Location::vocabulary.type, false, MCriterionTrue()), 0);
    }
    EXPECT_TRUE(recorder->takeLog().empty());
    EXPECT_EQ(posts, 0);
}

// The daemon's fixes reach the observer on the main run loop, through the platform driver over
// the gpsd source and the sensor device.
class BroadcastGPSLocationOverGpsdTest : public testsupport::SensorStoreFixture {};

// gpsfake replays the recorded walk.nmea. When it cannot run, the test is skipped with the reason,
// not failed.
TEST_F(BroadcastGPSLocationOverGpsdTest, TheDaemonsFixesArePostedOnTheMainRunLoop) {
    testsupport::GpsFake daemon(VORLUND_SOURCE_DIR "/tests/platform/location/walk.nmea");
    if (!daemon.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << daemon.notRunReason();
    }
    // The run loop exists before the driver, which hands its readings to RunLoop::postToMain.
    platform::RunLoop loop;
    // The driver combines a simulated motion device with a gpsd source at the fake daemon's host
    // and port, and dispatches readings through postToMain.
    IPhoneSensorDevice device(context, std::make_unique<IPhoneSensorDriver>(
                                           std::make_shared<platform::motion::SimulatedDevice>(),
                                           std::make_shared<platform::location::GpsdLocationSource>(
                                               testsupport::GpsFake::host, daemon.port()),
                                           &platform::RunLoop::postToMain));
    device.setStore(store);
    device.enableDriver();
    // The global device holder points at this stack device without owning it. It is reset further
    // down, before the device goes out of scope.
    SensorDevice::sensorDeviceHolder() = MSimpleSharedPointer<SensorDevice>::nonOwning(&device);

    platform::NotificationCenterImpl center;
    std::vector<std::map<std::string, std::string>> posted;
    bool offMainThread = false;
    const auto token = center.addObserver(BroadcastGPSLocation::updateNotification,
                                          [&](const platform::Notification &n) {
                                              // Stays true once any callback has run off the loop
                                              // thread.
                                              offMainThread = offMainThread || !loop.isLoopThread();
                                              posted.push_back(n.userInfo);
                                          });
    {
        BroadcastGPSLocation broadcaster(context, center);
        // Until a fix with its altitude known has come.
        EXPECT_TRUE(loop.runUntil(
            [&] { return !posted.empty() && numberOf(posted.back().at("altitudeAccuracy")) >= 0; },
            30));
    }
    // Teardown order: the observer goes first, then the global holder, then the driver.
    center.removeObserver(token);
    SensorDevice::sensorDeviceHolder().reset();
    device.disableDriver();

    EXPECT_FALSE(offMainThread);
    ASSERT_FALSE(posted.empty());
    for (const auto &userInfo : posted) {
        // NMEA writes degrees plus minutes, so 8°32.5020' is 8 + 32.5020 / 60 = 8.5417 degrees.
        // Every fix must match this longitude to within 1e-9.
        EXPECT_NEAR(*numberOf(userInfo.at("longitude")), 8 + 32.5020 / 60, 1e-9);
        // Converts latitude back to minutes above 47°. Every fix must lie between 22.6140' and
        // 22.6230', with 1e-6 of slack for the conversion.
        const double minutes = (*numberOf(userInfo.at("latitude")) - 47) * 60;
        EXPECT_GE(minutes, 22.6140 - 1e-6);
        EXPECT_LE(minutes, 22.6230 + 1e-6);
    }
    EXPECT_DOUBLE_EQ(*numberOf(posted.back().at("altitude")), 408.2);
}

} // namespace
