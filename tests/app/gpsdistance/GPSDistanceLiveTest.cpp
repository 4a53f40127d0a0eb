// The GPS distance screen fed for real: readings of the simulated device and of gpsd (fed by
// gpsfake) go through the sensor device and the location broadcast to the screen's fields.
#include "app/gpsdistance/GPSDistanceViewController.h"
#include "app/gpsdistance/SensorDeviceOverSource.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/GpsFake.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/framework/environment/iphone/GPSLocationBroadcast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The screen visible in a key window and the broadcast on, over the device of one source.
class GPSDistanceLiveTest : public ::testing::Test {
protected:
    // False (with a failure) when the source cannot be had.
    bool open(const std::string &source) {
        auto opened = SensorDeviceOverSource::open(source);
        EXPECT_TRUE(opened) << opened.error();
        if (!opened) {
            return false;
        }
        device = std::move(opened).value();
        window = testsupport::openOffscreenWindow({320, 480});
        if (!window) {
            return false;
        }
        application.addWindow(*window);
        application.makeKeyAndVisible(*window);
        screen = std::make_shared<GPSDistanceViewController>(center(), loop, application);
        window->setRootViewController(screen);
        GPSLocationBroadcast::startBroadcasting();
        return true;
    }
    void TearDown() override {
        GPSLocationBroadcast::stopBroadcasting();
        if (window) {
            window->setRootViewController(nullptr);
            application.removeWindow(*window);
        }
        device.reset();
    }
    static platform::NotificationCenterImpl &center() {
        return platform::NotificationCenterImpl::defaultCenter();
    }

    testsupport::TemporaryConfigHome configHome;
    platform::RunLoop loop;
    platform::ui::Application application{center(), [](bool) {}};
    std::unique_ptr<SensorDeviceOverSource> device;
    std::unique_ptr<platform::ui::Window> window;
    std::shared_ptr<GPSDistanceViewController> screen;
};

TEST_F(GPSDistanceLiveTest, SimulatedReadingsReachTheFields) {
    ASSERT_TRUE(open("simulated"));
    EXPECT_EQ(screen->positionTextfield().text(), "");
    EXPECT_TRUE(loop.runUntil([&] { return !screen->positionTextfield().text().empty(); }, 20))
        << "no reading reached the screen";
    EXPECT_NE(screen->altitudeTextfield().text(), "");
    EXPECT_NE(screen->distanceTextfield().text(), "");
}

// The log (track-1km.nmea) stands still at its start, runs 1000.6 m due north with a
// horizontal error of 7.6 m, and stands still at its end; gpsfake plays it over and over. A
// start while the screen sees the start point counts the whole track.
TEST_F(GPSDistanceLiveTest, AOneKilometreTrackFromGpsdCountsOneKilometre) {
    testsupport::GpsFake gpsfake(VORLUND_SOURCE_DIR "/tests/app/gpsdistance/track-1km.nmea");
    if (!gpsfake.notRunReason().empty()) {
        GTEST_SKIP() << gpsfake.notRunReason();
    }
    ASSERT_TRUE(open("gpsd:" + std::string(testsupport::GpsFake::host) + ":" + gpsfake.port()));
    // The test's own observer runs on the main loop as well (the driver posts readings there),
    // before the screen's block that the same reading queues.
    double latitude = 0;
    const auto token =
        center().addObserver("MGPSNotificationUpdate", [&](const platform::Notification &update) {
            latitude = std::stod(update.userInfo.at("latitude"));
        });
    const auto at = [&](double minutes) { return std::abs(latitude - (47 + minutes / 60)) < 1e-7; };
    EXPECT_TRUE(loop.runUntil([&] { return at(22.0); }, 30)) << latitude;
    screen->startButtonPressed();
    EXPECT_TRUE(loop.runUntil([&] { return at(22.54); }, 30)) << latitude;
    loop.runOnce(); // the screen's block for the end point
    center().removeObserver(token);
    EXPECT_EQ(screen->accuracyTextfield().text(), "8");
    const double counted = std::stod(screen->distanceTextfield().text());
    EXPECT_NEAR(counted, 1000, 20);
}

} // namespace
