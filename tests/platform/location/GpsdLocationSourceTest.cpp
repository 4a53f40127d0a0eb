// The gpsd location source: what a daemon's report becomes, fixes from a real daemon fed by
// gpsfake, a stop that never waits for the handler, and an unreachable daemon.
#include "platform/location/GpsdLocationSource.h"

#include "tests/support/FakeGpsDaemon.h"
#include "tests/support/GpsFake.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/UnusedUser.h"

#include <gps.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

using platform::location::GpsdLocationSource;
using platform::location::LocationSample;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The log's fixes (see walk.nmea).
const std::string walkLog = VORLUND_SOURCE_DIR "/tests/platform/location/walk.nmea";
constexpr double walkLongitude = 8 + 32.5020 / 60;
bool isWalkLatitude(double latitude) {
    const double minutes = (latitude - 47) * 60;
    const double second = (minutes - 22.6140) / 0.0010;
    return std::abs(second - std::round(second)) < 1e-4 && second > -0.5 && second < 9.5;
}

TEST(GpsdLocationSourceTest, AReportBecomesALocationOnlyWithAPositionFix) {
    struct Fix {
        int mode;
        double latitude, eph, altMSL, epv, speed, track;
    };
    struct Case {
        const char *what;
        Fix fix;
        bool isFix;
        LocationSample expected;
    };
    const Case cases[] = {
        {"3-D fix",
         {MODE_3D, 47.5, 4, 408.2, 9, 1.5, 271.5},
         true,
         {47.5, 8.25, 4, 408.2, 9, 1.5, 271.5}},
        // A 2-D fix has no altitude worth taking, whatever the report still holds.
        {"2-D fix",
         {MODE_2D, 47.5, 4, 408.2, 9, 1.5, 271.5},
         true,
         {47.5, 8.25, 4, std::nullopt, -1, 1.5, 271.5}},
        // Its vertical error says nothing while the altitude itself is not known yet.
        {"3-D fix before its altitude",
         {MODE_3D, 47.5, 4, nan, 9, 1.5, 271.5},
         true,
         {47.5, 8.25, 4, std::nullopt, -1, 1.5, 271.5}},
        {"3-D fix without vertical error",
         {MODE_3D, 47.5, 17.1, 410, nan, 0, 0},
         true,
         {47.5, 8.25, 17.1, 410, -1, 0, 0}},
        {"unknown errors, speed and course",
         {MODE_3D, -33.5, nan, nan, nan, nan, nan},
         true,
         {-33.5, 8.25, -1, std::nullopt, -1, -1, -1}},
        {"no fix", {MODE_NO_FIX, 47.5, 4, 408.2, 9, 1.5, 271.5}, false, {}},
        {"mode not seen", {MODE_NOT_SEEN, 47.5, 4, 408.2, 9, 1.5, 271.5}, false, {}},
        {"no latitude", {MODE_3D, nan, 4, 408.2, 9, 1.5, 271.5}, false, {}},
    };
    for (const Case &c : cases) {
        gps_data_t report{};
        report.fix.mode = c.fix.mode;
        report.fix.latitude = c.fix.latitude;
        report.fix.longitude = 8.25;
        report.fix.eph = c.fix.eph;
        report.fix.altMSL = c.fix.altMSL;
        report.fix.epv = c.fix.epv;
        report.fix.speed = c.fix.speed;
        report.fix.track = c.fix.track;
        LocationSample location;
        EXPECT_EQ(GpsdLocationSource::locationOfFix(report, location), c.isFix) << c.what;
        if (c.isFix) {
            EXPECT_EQ(location, c.expected) << c.what;
        }
    }
}

TEST(GpsdLocationSourceTest, AFixThatCannotBeOnTheEarthIsNamed) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Fix {
        double latitude, longitude, eph, altMSL, epv, speed;
    };
    const struct {
        Fix fix;
        const char *impossibility; // nullptr: a possible fix
    } cases[] = {
        {{47.5, 8.25, 4, 408.2, 9, 1.5}, nullptr},
        {{90, -180, 0, -420, 0, 0}, nullptr},
        {{-90, 180, nan, nan, nan, nan}, nullptr}, // unknown values are no lie
        {{90.001, 8.25, 4, 408.2, 9, 1.5}, "a latitude beyond 90 degrees"},
        {{-400, 8.25, 4, 408.2, 9, 1.5}, "a latitude beyond 90 degrees"},
        {{47.5, 400, 4, 408.2, 9, 1.5}, "a longitude beyond 180 degrees"},
        {{47.5, -180.5, 4, 408.2, 9, 1.5}, "a longitude beyond 180 degrees"},
        {{47.5, 8.25, -4, 408.2, 9, 1.5}, "a negative error estimate"},
        {{47.5, 8.25, 4, 408.2, -0.5, 1.5}, "a negative error estimate"},
        {{47.5, 8.25, 4, infinity, 9, 1.5}, "an infinite value"},
        {{47.5, 8.25, 4, 408.2, 9, -infinity}, "an infinite value"},
        // Finite, but no place on the earth: the read-outs would fill with 300 digits.
        {{47.5, 8.25, 1e308, 408.2, 9, 1.5}, "an error estimate beyond the way round the earth"},
        {{47.5, 8.25, 4, 408.2, 1e308, 1.5}, "an error estimate beyond the way round the earth"},
        {{47.5, 8.25, 4, -1e308, 9, 1.5}, "an altitude beyond the way round the earth"},
        {{47.5, 8.25, 4, 408.2, 9, 1e308}, "a speed beyond the speed of light"},
        {{47.5, 8.25, 40e6, 40e6, 40e6, 299792458}, nullptr},
    };
    for (const auto &c : cases) {
        gps_data_t report{};
        report.fix.mode = MODE_3D;
        report.fix.latitude = c.fix.latitude;
        report.fix.longitude = c.fix.longitude;
        report.fix.eph = c.fix.eph;
        report.fix.altMSL = c.fix.altMSL;
        report.fix.epv = c.fix.epv;
        report.fix.speed = c.fix.speed;
        report.fix.track = 90;
        const char *impossibility = GpsdLocationSource::impossibilityOfFix(report);
        EXPECT_STREQ(impossibility, c.impossibility) << c.fix.latitude << " " << c.fix.longitude;
    }
}

// Collects what a source hands over, from its thread. A stop does not wait for a handler that
// runs, so a test declares its collector before the source: it lasts until the source's thread
// has ended.
class Collector {
public:
    GpsdLocationSource::LocationHandler locationHandler() {
        return [this](const LocationSample &location) {
            std::lock_guard lock(_mutex);
            _locations.push_back(location);
            _changed.notify_all();
        };
    }
    GpsdLocationSource::ErrorHandler errorHandler() {
        return [this](const std::string &error) {
            std::lock_guard lock(_mutex);
            _errors.push_back(error);
            _changed.notify_all();
        };
    }
    template <class Condition> bool waitFor(Condition condition, int seconds = 20) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(seconds),
                                 [&] { return condition(_locations, _errors); });
    }
    std::vector<LocationSample> locations() const {
        std::lock_guard lock(_mutex);
        return _locations;
    }
    std::vector<std::string> errors() const {
        std::lock_guard lock(_mutex);
        return _errors;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<LocationSample> _locations;
    std::vector<std::string> _errors;
};

using Locations = std::vector<LocationSample>;
using Errors = std::vector<std::string>;

TEST(GpsdLocationSourceTest, TheDaemonsFixesArriveAsLocations) {
    testsupport::GpsFake daemon(walkLog);
    if (!daemon.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << daemon.notRunReason();
    }
    Collector collector;
    GpsdLocationSource source(testsupport::GpsFake::host, daemon.port());
    source.startUpdatingLocation(collector.locationHandler(), collector.errorHandler());
    // The daemon reports a second's fix as it learns more of it from the sentences, so some
    // locations lack what is not known yet; wait for two complete ones.
    ASSERT_TRUE(collector.waitFor([](const Locations &locations, const Errors &) {
        return std::count_if(locations.begin(), locations.end(), [](const LocationSample &l) {
                   return l.horizontalAccuracy > 0 && l.verticalAccuracy >= 0 && l.speed >= 0 &&
                          l.course >= 0;
               }) >= 2;
    })) << "locations: "
        << collector.locations().size();
    source.stopUpdatingLocation();

    EXPECT_EQ(collector.errors(), Errors{});
    for (const LocationSample &location : collector.locations()) {
        EXPECT_TRUE(isWalkLatitude(location.latitude)) << location.latitude;
        EXPECT_NEAR(location.longitude, walkLongitude, 1e-9);
        // Unknown (-1) until the daemon has the epoch's dilution of precision.
        EXPECT_TRUE(location.horizontalAccuracy == -1 || location.horizontalAccuracy > 0)
            << location.horizontalAccuracy;
        if (location.speed >= 0) {
            EXPECT_NEAR(location.speed, 2.7 * 1852 / 3600, 1e-3); // knots, to 3 decimals
        }
        if (location.course >= 0) {
            EXPECT_DOUBLE_EQ(location.course, 271.5);
        }
        if (location.altitude) {
            EXPECT_DOUBLE_EQ(*location.altitude, 408.2);
        }
    }
}

// The handler may wait for a lock the stopping thread holds: the stop must not wait for it, and
// once the handler under way has returned nothing more arrives, while a second watch of the same
// daemon, started after the stop, goes on receiving the fixes the stopped one would have had.
TEST(GpsdLocationSourceTest, AStopDoesNotWaitForTheHandlerAndEndsTheDeliveries) {
    testsupport::GpsFake daemon(walkLog);
    if (!daemon.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << daemon.notRunReason();
    }
    std::mutex held;
    Collector collector;
    auto collect = collector.locationHandler();
    GpsdLocationSource source(testsupport::GpsFake::host, daemon.port());
    // Released before the source ends, whatever ends the test.
    std::unique_lock holding(held);
    source.startUpdatingLocation(
        [&](const LocationSample &location) {
            collect(location);
            std::lock_guard waiting(held);
        },
        collector.errorHandler());
    ASSERT_TRUE(collector.waitFor(
        [](const Locations &locations, const Errors &) { return !locations.empty(); }));
    source.stopUpdatingLocation(); // the handler is blocked on `held`
    holding.unlock();
    Collector witnessed;
    GpsdLocationSource witness(testsupport::GpsFake::host, daemon.port());
    witness.startUpdatingLocation(witnessed.locationHandler(), witnessed.errorHandler());
    ASSERT_TRUE(witnessed.waitFor(
        [](const Locations &locations, const Errors &) { return locations.size() >= 3; }));
    EXPECT_EQ(collector.locations().size(), 1u);
}

// A port bound but not yet listening refuses the source's tries: the first is reported, the
// next ones are not, and once the port listens the source's next try reaches it.
TEST(GpsdLocationSourceTest, AnUnreachableDaemonIsReportedOnceAndTriedAgain) {
    testsupport::BoundLoopbackSocket daemon;
    const std::string port = std::to_string(daemon.port());
    Collector collector;
    GpsdLocationSource source(testsupport::GpsFake::host, port);
    source.startUpdatingLocation(collector.locationHandler(), collector.errorHandler());
    ASSERT_TRUE(collector.waitFor(
        [](const Locations &, const Errors &errors) { return !errors.empty(); }, 10));
    EXPECT_EQ(collector.errors()[0].rfind("cannot reach gpsd at 127.0.0.1:" + port, 0), 0u)
        << collector.errors()[0];
    // Tries go on a second apart; none of the next two says anything.
    EXPECT_FALSE(collector.waitFor(
        [](const Locations &, const Errors &errors) { return errors.size() > 1; }, 3));

    ASSERT_EQ(::listen(daemon.descriptor(), 1), 0);
    pollfd listening{daemon.descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&listening, 1, 10000), 1) << "the source tries no more";
    const int client = ::accept4(daemon.descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(client, 0);
    source.stopUpdatingLocation();
    if (client >= 0) {
        ::close(client);
    }
    EXPECT_EQ(collector.errors().size(), 1u);
    EXPECT_EQ(collector.locations(), Locations{});
}

// A daemon that lies: its impossible fixes never arrive, one log line says so, and the fix
// after them arrives as sent.
TEST(GpsdLocationSourceTest, ImpossibleFixesOfADaemonAreDroppedWithOneLogLine) {
    testsupport::FakeGpsDaemon daemon({
        R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})",
        R"({"class":"TPV","device":"/dev/fake","mode":2,"lat":400.0,"lon":400.0,"speed":400.0})",
        R"({"class":"TPV","device":"/dev/fake","mode":2,"lat":47.5,"lon":-181.0})",
        R"({"class":"TPV","device":"/dev/fake","mode":3,"lat":47.5,"lon":8.25,"eph":-3.0})",
        R"({"class":"TPV","device":"/dev/fake","mode":3,"lat":47.5,"lon":8.25,"altMSL":408.2,)"
        R"("eph":4.0,"epv":9.0,"speed":1.5,"track":271.5})",
    });
    testsupport::LogRecorder log;
    Collector collector;
    GpsdLocationSource source(testsupport::FakeGpsDaemon::host, daemon.port());
    source.startUpdatingLocation(collector.locationHandler(), collector.errorHandler());
    ASSERT_TRUE(collector.waitFor(
        [](const Locations &locations, const Errors &) { return !locations.empty(); }));
    source.stopUpdatingLocation();
    // The reports come in order on one connection: the lies were read before the fix.
    EXPECT_EQ(collector.locations(), (Locations{{47.5, 8.25, 4, 408.2, 9, 1.5, 271.5}}));
    EXPECT_EQ(collector.errors(), Errors{});
    EXPECT_EQ(log.linesStartingWith("gpsd at 127.0.0.1:" + daemon.port()),
              std::vector<std::string>{"gpsd at 127.0.0.1:" + daemon.port() +
                                       " reports a fix with a latitude beyond 90 degrees; such "
                                       "fixes are dropped"});
}

// Lines longer than any report (a megabyte of one, a nesting 200,000 deep) are skipped up to
// their ends on the same connection, said once: the fixes after them arrive, and nothing says
// the connection was lost.
TEST(GpsdLocationSourceTest, LinesTooLongAreSkippedAndTheFixesAfterThemArrive) {
    const std::string fix =
        R"({"class":"TPV","device":"/dev/fake","mode":3,"lat":47.5,"lon":8.25,"altMSL":408.2,)"
        R"("eph":4.0,"epv":9.0,"speed":1.5,"track":271.5})";
    testsupport::FakeGpsDaemon daemon({
        R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})",
        R"({"class":"TPV","device":")" + std::string(1 << 20, 'a') + R"("})",
        fix,
        std::string(200'000, '[') + std::string(200'000, ']'),
        R"({"class":"TPV","device":"/dev/fake","mode":2,"lat":-33.5,"lon":151.25})",
    });
    Collector collector;
    std::vector<std::string> notices;
    std::mutex noticesMutex;
    GpsdLocationSource source(testsupport::FakeGpsDaemon::host, daemon.port(),
                              [&](const std::string &notice) {
                                  std::lock_guard lock(noticesMutex);
                                  notices.push_back(notice);
                              });
    source.startUpdatingLocation(collector.locationHandler(), collector.errorHandler());
    ASSERT_TRUE(collector.waitFor([](const Locations &locations, const Errors &errors) {
        return locations.size() >= 2 || !errors.empty();
    })) << "locations: "
        << collector.locations().size();
    source.stopUpdatingLocation();
    EXPECT_EQ(collector.locations(), (Locations{{47.5, 8.25, 4, 408.2, 9, 1.5, 271.5},
                                                {-33.5, 151.25, -1, std::nullopt, -1, -1, -1}}));
    EXPECT_EQ(collector.errors(), Errors{});
    std::lock_guard lock(noticesMutex);
    EXPECT_EQ(notices, std::vector<std::string>{"gpsd at 127.0.0.1:" + daemon.port() +
                                                " sent a line longer than 20479 bytes, which no "
                                                "report is; such lines are skipped"});
}

// The source's locations come from its thread alone: one the system refuses (`ulimit -u`) ends
// the program in one line, status 1, never by an abort.
TEST(GpsdLocationSourceTest, AThreadTheSystemRefusesEndsTheProgramInOneLine) {
    if (const auto reason = testsupport::UnusedUser::notRunReason()) {
        GTEST_SKIP() << *reason;
    }
    const testsupport::ProgramEnd end = testsupport::UnusedUser().run([] {
        GpsdLocationSource source("localhost", "1");
        return 0;
    });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.errors, std::string(program_invocation_short_name) +
                              ": cannot start the GPS daemon's thread: Resource temporarily "
                              "unavailable\n");
}

} // namespace
