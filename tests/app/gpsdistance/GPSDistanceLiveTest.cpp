// The GPS distance screen fed for real: readings of the simulated device and of gpsd (fed by
// gpsfake) go through the sensor device and the location broadcast to the screen's fields, what
// a log's fixes lack shows as not known, and a daemon's absence shows under the buttons until
// readings come again.
#include "app/gpsdistance/GPSDistanceViewController.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeGpsDaemon.h"
#include "tests/support/GpsFake.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ScopedSensorDevice.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/framework/environment/iphone/GPSLocationBroadcast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
        // The screen hears of the source's problems as the program wires it.
        const auto shownScreen = std::make_shared<std::weak_ptr<GPSDistanceViewController>>();
        if (sources.value().location) {
            sources.value().location = GPSDistanceViewController::withProblemsShownOn(
                std::move(sources.value().location), shownScreen);
        }
        device.emplace(std::move(sources).value());
        window = testsupport::openOffscreenWindow({320, 480});
        if (!window) {
            return false;
        }
        application.addWindow(*window);
        application.makeKeyAndVisible(*window);
        screen = std::make_shared<GPSDistanceViewController>(center(), loop, application);
        *shownScreen = screen;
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

// A daemon that is not running when the screen starts, starts, goes away and comes back on its
// port: the line under the buttons says why no readings come while none do, and goes once they
// come again, though it is the screen's last word until they do.
TEST_F(GPSDistanceLiveTest, TheProblemLineGoesOnceReadingsComeAgain) {
    testsupport::FakeGpsDaemon daemon(
        {
            R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})",
            R"({"class":"TPV","device":"/dev/fake","mode":3,"lat":47.5,"lon":8.25,"altMSL":408.2,)"
            R"("eph":4.0,"epv":9.0,"speed":1.5,"track":271.5})",
        },
        testsupport::FakeGpsDaemon::Start::later);
    const std::string daemonAddress =
        std::string(testsupport::FakeGpsDaemon::host) + ":" + daemon.port();
    ASSERT_TRUE(open("gpsd:" + daemonAddress));
    const auto problem = [&] { return screen->problemLabel().text(); };
    // As long as a busy machine under a sanitizer may take for the source's next try.
    constexpr double within = 60;

    EXPECT_TRUE(loop.runUntil(
        [&] { return problem().starts_with("No position: cannot reach gpsd at " + daemonAddress); },
        within))
        << "the line: " << problem();
    daemon.start();
    EXPECT_TRUE(loop.runUntil(
        [&] { return problem().empty() && !screen->positionTextfield().text().empty(); }, within))
        << "the line once the daemon has started: " << problem();
    EXPECT_EQ(screen->positionTextfield().text(), "8.250    47.500");

    daemon.hangUp();
    EXPECT_TRUE(loop.runUntil(
        [&] {
            return problem() ==
                   "No position: lost the connection to gpsd at " + daemonAddress + ".";
        },
        within))
        << "the line once the daemon has gone: " << problem();
    daemon.serveAgain();
    EXPECT_TRUE(loop.runUntil([&] { return problem().empty(); }, within))
        << "the line once the daemon is back: " << problem();
}

// A log whose fixes lack a value the screen shows, and what the screen shows once the daemon
// knows all it will of a fix.
struct LogLacking {
    const char *log; // in this folder
    const char *accuracy;
    const char *altitude;
};

void PrintTo(const LogLacking &c, std::ostream *out) {
    *out << c.log;
}

class GPSDistanceLogTest : public GPSDistanceLiveTest,
                           public testing::WithParamInterface<LogLacking> {};

// The daemon reports an epoch's fix as it learns it from the sentences, so a reading may still
// lack what a later one of the same epoch has: each reading shows the log's value or "n/a", and
// the log's values show together at last. A value the log lacks is never shown as a number: no
// -1 of an unknown error, no altitude of 0 the log never gave. The screen's fields are read
// right after it has taken each reading (see above).
TEST_P(GPSDistanceLogTest, WhatTheLogLacksShowsAsNotKnown) {
    const LogLacking &c = GetParam();
    testsupport::GpsFake gpsfake(VORLUND_SOURCE_DIR "/tests/app/gpsdistance/" + std::string(c.log));
    if (!gpsfake.notRunReason().empty()) {
        GTEST_SKIP() << gpsfake.notRunReason();
    }
    ASSERT_TRUE(open("gpsd:" + std::string(testsupport::GpsFake::host) + ":" + gpsfake.port()));
    using Shown = std::pair<std::string, std::string>; // accuracy, altitude
    const Shown complete{c.accuracy, c.altitude};
    // Shared with blocks still queued when the case ends.
    const auto shown = std::make_shared<std::vector<Shown>>();
    const auto token =
        center().addObserver("MGPSNotificationUpdate", [&, shown](const platform::Notification &) {
            platform::RunLoop::postToMain([&, shown] {
                shown->emplace_back(screen->accuracyTextfield().text(),
                                    screen->altitudeTextfield().text());
            });
        });
    // A few readings past the first complete one, so that later ones are looked at too.
    const auto enough = [&] {
        const auto first = std::find(shown->begin(), shown->end(), complete);
        return first != shown->end() && shown->end() - first > 3;
    };
    EXPECT_TRUE(loop.runUntil(enough, 60))
        << "awaited four readings from the first that shows " << c.accuracy << " and " << c.altitude
        << "; saw " << shown->size() << ", the last "
        << (shown->empty() ? "none" : shown->back().first + " and " + shown->back().second);
    center().removeObserver(token);
    for (const auto &[accuracy, altitude] : std::set<Shown>(shown->begin(), shown->end())) {
        EXPECT_TRUE(accuracy == c.accuracy || accuracy == "n/a") << "accuracy " << accuracy;
        EXPECT_TRUE(altitude == c.altitude || altitude == "n/a") << "altitude " << altitude;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, GPSDistanceLogTest,
    testing::Values(
        // Two-dimensional fixes: no altitude, and no error estimate without a dilution.
        LogLacking{"rmc-only.nmea", "n/a", "n/a"},
        // An altitude and a horizontal error from the HDOP, but no vertical error.
        LogLacking{"no-vertical-error.nmea", "17", "410"},
        // An altitude, and no error estimate at all.
        LogLacking{"no-error-estimates.nmea", "n/a", "410"}),
    [](const testing::TestParamInfo<LogLacking> &info) {
        std::string name = info.param.log;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
