// The GPS distance screen fed for real: readings of the simulated device and of gpsd (fed by
// gpsfake) go through the sensor device and the location broadcast to the screen's fields.
#include "app/gpsdistance/GPSDistanceViewController.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/GpsFake.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ScopedSensorDevice.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/framework/environment/iphone/GPSLocationBroadcast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// The screen visible in a key window and the broadcast on, over the device of one source.
class GPSDistanceLiveTest : public ::testing::Test {
protected:
    // False (with a failure) when the source cannot be had.
    bool open(const std::string &source) {
        auto sources = platform::motion::openSensorSources(source);
        EXPECT_TRUE(sources) << sources.error();
        if (!sources) {
            return false;
        }
        device.emplace(std::move(sources).value());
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
    std::optional<testsupport::ScopedSensorDevice> device;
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
// horizontal error of 7.6 m, and stands still at its end; gpsfake plays it over and over. A start
// while the screen sees the start point counts the whole track.
//
// The case acts in the order of the readings, never of the clock: the screen's observer,
// registered first, queues a block on the main loop for each reading, so a block the case queues
// from its own observer runs right after the screen has taken that same reading, however many
// readings a busy loop takes at once. The start follows the first reading of a stand at the
// start point (the stand's other readings are still to come), and the screen is read right after
// it has taken the first reading at the end point.
TEST_F(GPSDistanceLiveTest, AOneKilometreTrackFromGpsdCountsOneKilometre) {
    testsupport::GpsFake gpsfake(VORLUND_SOURCE_DIR "/tests/app/gpsdistance/track-1km.nmea");
    if (!gpsfake.notRunReason().empty()) {
        GTEST_SKIP() << gpsfake.notRunReason();
    }
    ASSERT_TRUE(open("gpsd:" + std::string(testsupport::GpsFake::host) + ":" + gpsfake.port()));
    const auto at = [](double latitude, double minutes) {
        return std::abs(latitude - (47 + minutes / 60)) < 1e-7;
    };
    bool awayFromStart = false;
    bool started = false;
    bool ended = false;
    std::optional<std::string> accuracyAtEnd;
    std::optional<std::string> distanceAtEnd;
    const auto token =
        center().addObserver("MGPSNotificationUpdate", [&](const platform::Notification &update) {
            const double latitude = std::stod(update.userInfo.at("latitude"));
            if (!started) {
                started = awayFromStart && at(latitude, 22.0);
                awayFromStart = !at(latitude, 22.0);
                if (started) {
                    platform::RunLoop::postToMain([&] { screen->startButtonPressed(); });
                }
            } else if (!ended && at(latitude, 22.54)) {
                ended = true;
                platform::RunLoop::postToMain([&] {
                    accuracyAtEnd = screen->accuracyTextfield().text();
                    distanceAtEnd = screen->distanceTextfield().text();
                });
            }
        });
    // At most two plays of the log: one to arrive at its start, one to run the track.
    EXPECT_TRUE(loop.runUntil([&] { return distanceAtEnd.has_value(); }, 60))
        << "started: " << started << ", ended: " << ended;
    center().removeObserver(token);
    ASSERT_TRUE(distanceAtEnd);
    EXPECT_EQ(accuracyAtEnd, "8");
    EXPECT_NEAR(std::stod(*distanceAtEnd), 1000, 20);
}

} // namespace
