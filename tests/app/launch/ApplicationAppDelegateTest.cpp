// The launch step, each case a launch of its own in a child process over one installation's
// folders: the install and update bookkeeping with its usage events, the launch counter, the
// low-memory simulation, the reporting hooks and the Wi-Fi watch, and the terminate handler.
#include "app/launch/ApplicationAppDelegate.h"

#include "app/launch/ShellSettings.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/crash/CrashReporter.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/ui/Application.h"
#include "tests/support/LaunchChild.h"
#include "vorlund/MetaStoreException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <thread>

using launchtest::Child;
using launchtest::ChildRun;
using launchtest::LaunchFolders;
using launchtest::Results;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Info entries that give launches a name and a tracking identifier; without the identifier the
// delegate starts no usage records, no Wi-Fi watch and no crash reporting, as the
// tracking-identifier case checks.
const std::map<std::string, std::string> withAnalytics{{"M_APPLICATION_NAME", "Launch Test"},
                                                       {"M_GOOGLE_TRACKING_ID", "UA-LOCAL-1"}};

// A launch as the product's delegate starts it, on the system the usage events were made for.
void launch(Child &child) {
    // Set before the delegate runs, so the events and page path it sends read "iOS 7.1" and
    // "/launch/iPhone OS 7.1", as the first case expects.
    platform::setSystemVersion("iPhone OS", "7.1");
    child.delegate.applicationDidFinishLaunching(child.application);
    // Read after launching, because the launch itself compares the stored bookkeeping with the
    // Info; a recorded true reads back as "1" and false as "0".
    child.record("fresh", child.delegate.freshInstall());
    child.record("update", child.delegate.updateFirstStart());
}

// The usage records as (type, text) pairs: an event by its label, a page by its path.
std::vector<std::string> hits(const LaunchFolders &folders) {
    std::vector<std::string> found;
    // Each line of the analytics file is one JSON hit, taken in file order, so ElementsAre also
    // checks the order of sending.
    for (const std::string &line : folders.analyticsLines()) {
        const auto hit = nlohmann::json::parse(line);
        // For example, category "Application build number" with label "build 45" gives
        // "Application build number: build 45", and type "view" with path "/launch/iPhone OS 7.1"
        // gives "view /launch/iPhone OS 7.1".
        found.push_back(
            hit["type"] == "event"
                ? hit["category"].get<std::string>() + ": " + hit["label"].get<std::string>()
                : hit["type"].get<std::string>() + " " + hit["path"].get<std::string>());
    }
    return found;
}

// Three launches over the same folders, so each launch's stored bookkeeping feeds the next.
TEST(ApplicationAppDelegateTest, FirstLaunchSecondLaunchAndUpdateAreToldApart) {
    LaunchFolders folders;
    folders.writeInfo(withAnalytics);

    ChildRun first = folders.run(launch);
    ASSERT_EQ(first.status, 0);
    // A first launch on empty folders counts as both a fresh install and an update, and both
    // events come between the build number and the page view.
    EXPECT_EQ(first.results["fresh"], "1");
    EXPECT_EQ(first.results["update"], "1");
    EXPECT_THAT(hits(folders),
                ElementsAre("Application iOS: iOS 7.1", "Application build number: build 45",
                            "Application fresh install: YES", "Application update install: YES",
                            "view /launch/iPhone OS 7.1"));
    EXPECT_THAT(first.log, testing::Contains("Starting Analytics (UA-LOCAL-1)"));
    EXPECT_THAT(first.log, testing::Contains("/launch/iPhone OS 7.1"));
    {
        const auto defaults = folders.userDefaults();
        // "2.1" and "45" are not in withAnalytics, so they come from the entries writeInfo
        // supplies by default.
        EXPECT_EQ(defaults->stringForKey(ShellDefaultsKeys::versionLine), "2.1 (45) on iOS");
        EXPECT_EQ(defaults->stringForKey(ShellDefaultsKeys::applicationName), "Launch Test");
        EXPECT_EQ(defaults->stringForKey(ShellDefaultsKeys::copyright),
                  ApplicationAppDelegate::defaultCopyright);
        EXPECT_EQ(defaults->stringForKey(ShellDefaultsKeys::decimalSeparator), ".");
    }

    // The file is removed before each later launch so that hits() sees only that launch's records.
    std::filesystem::remove(folders.analyticsFile());
    ChildRun second = folders.run(launch);
    EXPECT_EQ(second.results["fresh"], "0");
    EXPECT_EQ(second.results["update"], "0");
    // Same Info again: both flags are off and both install events drop out, while the system and
    // build events and the page view stay.
    EXPECT_THAT(hits(folders),
                ElementsAre("Application iOS: iOS 7.1", "Application build number: build 45",
                            "view /launch/iPhone OS 7.1"));

    std::filesystem::remove(folders.analyticsFile());
    auto updated = withAnalytics;
    // Only the short version changes, and the build stays 45, so this launch is an update but not
    // a fresh install.
    updated["CFBundleShortVersionString"] = "2.2";
    updated["M_APPLICATION_COPYRIGHT"] = "Copyright 2026 Example";
    folders.writeInfo(updated);
    ChildRun afterUpdate = folders.run(launch);
    EXPECT_EQ(afterUpdate.results["fresh"], "0");
    EXPECT_EQ(afterUpdate.results["update"], "1");
    EXPECT_THAT(hits(folders),
                ElementsAre("Application iOS: iOS 7.1", "Application build number: build 45",
                            "Application update install: YES", "view /launch/iPhone OS 7.1"));
    const auto defaults = folders.userDefaults();
    EXPECT_EQ(defaults->stringForKey(ShellDefaultsKeys::versionLine), "2.2 (45) on iOS");
    EXPECT_EQ(defaults->stringForKey(ShellDefaultsKeys::copyright), "Copyright 2026 Example");
}

TEST(ApplicationAppDelegateTest, WithoutAnApplicationNameEveryLaunchIsAFreshInstall) {
    LaunchFolders folders;
    folders.writeInfo({{"M_APPLICATION_NAME", "Launch Test"}});
    // The first launch stores the name; the nameless launch after it still finds that name and is
    // not fresh. By the end the name is gone from the defaults, and the next nameless launch is
    // fresh.
    folders.run(launch);
    folders.writeInfo({});
    ChildRun nameless = folders.run(launch);
    EXPECT_EQ(nameless.results["fresh"], "0") << "the name of the launch before was there";
    ChildRun next = folders.run(launch);
    EXPECT_EQ(next.results["fresh"], "1");
    EXPECT_FALSE(folders.userDefaults()->hasObject(ShellDefaultsKeys::applicationName));
}

// The counter as stored before the launch (a text where the stored value is no number) and
// what the launch leaves; the count wraps in its low 32 bits instead of overflowing.
struct CounterCase {
    const char *name;
    // Written with setInteger before the launch.
    std::optional<int64_t> stored;
    // Written with setString, for the damaged case.
    const char *storedText;
    // The integer the defaults hold after the launch.
    int64_t after;
    // Whether exactly one log line starts with "stored preference" and the key.
    bool logged;
};

TEST(ApplicationAppDelegateTest, TheLaunchCounterCountsEachLaunch) {
    // Traced: nothing stored gives 1; 41 gives 42; 2147483647 plus one wraps to -2147483648; 2^32
    // + 41 = 4294967337 keeps its low 32 bits, 41, and becomes 42; "abc" counts as no number,
    // gives 1 and is logged once.
    const CounterCase cases[] = {
        {"none", std::nullopt, nullptr, 1, false},
        {"41", 41, nullptr, 42, false},
        {"largest 32-bit count", 2147483647, nullptr, -2147483648LL, false},
        {"beyond 32 bits", (int64_t{1} << 32) + 41, nullptr, 42, false},
        {"damaged", std::nullopt, "abc", 1, true},
    };
    for (const CounterCase &counter : cases) {
        SCOPED_TRACE(counter.name);
        LaunchFolders folders;
        const std::string key = "982e964a12ea6b5a";
        {
            // Written in the parent and synchronized to disk, and the block closes it before the
            // child launches.
            platform::PlistUserDefaults defaults(folders.userDefaultsFile());
            if (counter.stored) {
                defaults.setInteger(key, *counter.stored);
            }
            if (counter.storedText) {
                defaults.setString(key, counter.storedText);
            }
            defaults.synchronize();
        }
        ChildRun run = folders.run(
            [](Child &child) { child.delegate.applicationDidFinishLaunching(child.application); });
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(folders.userDefaults()->integerForKey(key), counter.after);
        EXPECT_EQ(run.logStartingWith("stored preference 982e964a12ea6b5a").size(),
                  counter.logged ? 1u : 0u);
    }
}

TEST(ApplicationAppDelegateTest, OnlyTheExactWordYesSimulatesLowMemory) {
    const struct {
        const char *value;
        int warnings;
    } cases[] = {{"YES", 2}, {"yes", 0}, {"1", 0}, {nullptr, 0}};
    for (const auto &lowMemory : cases) {
        SCOPED_TRACE(lowMemory.value ? lowMemory.value : "(unset)");
        LaunchFolders folders;
        folders.environment().set("MSIMULATELOWMEMORY", lowMemory.value);
        ChildRun run = folders.run([](Child &child) {
            int warnings = 0;
            // The observer is added before the launch, so no warning posted during or after it is
            // missed.
            platform::NotificationCenterImpl::defaultCenter().addObserver(
                platform::ui::Application::didReceiveMemoryWarningNotification,
                [&warnings](const platform::Notification &) { ++warnings; });
            child.delegate.applicationDidFinishLaunching(child.application);
            // The run loop has to turn for the simulated warnings to be delivered; the expected
            // count holds for 1.2 of running.
            child.runUntil(1.2);
            child.record("warnings", warnings);
        });
        EXPECT_EQ(run.results["warnings"], std::to_string(lowMemory.warnings));
    }
}

TEST(ApplicationAppDelegateTest, WithoutATrackingIdentifierNothingIsReported) {
    LaunchFolders folders;
    // A crash-reporting identifier but no tracking identifier.
    folders.writeInfo({{"M_CRITTERCISM_APP_ID", "crash-local"}});
    ChildRun run = folders.run(
        [](Child &child) {
            child.delegate.applicationDidFinishLaunching(child.application);
            child.record("monitor", child.delegate.localWifiReachability() != nullptr);
            child.record("crashReporting", platform::CrashReporter::isEnabled());
            // The later lifecycle calls run too, so none of them starts reporting or writes
            // records either.
            child.delegate.applicationDidBecomeActive(child.application);
            child.delegate.applicationDidEnterBackground(child.application);
            child.delegate.applicationWillTerminate(child.application);
        },
        true);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.results["monitor"], "0");
    EXPECT_EQ(run.results["crashReporting"], "0");
    EXPECT_TRUE(folders.analyticsLines().empty());
    // Covers both "Starting Analytics" and "Starting crash reporting".
    EXPECT_TRUE(run.logStartingWith("Starting").empty());
}

// Crash reporting and the usage records' dispatch interval follow the Wi-Fi watch: reporting
// started only once the machine was seen on Wi-Fi, opted out off it, opted in again on it; hits
// held 20 seconds on it, written at once off it.
TEST(ApplicationAppDelegateTest, CrashReportingStartsOnWifiAndFollowsIt) {
    LaunchFolders folders;
    auto settings = withAnalytics;
    settings["M_CRITTERCISM_APP_ID"] = "crash-local";
    folders.writeInfo(settings);
    ChildRun run = folders.run([](Child &child) {
        // Snapshots the reporting state and the dispatch interval under one prefix per step; an
        // interval of 0 means hits are written at once.
        auto state = [&child](const char *when) {
            child.record(std::string(when) + ".started", child.delegate.crittercismStarted());
            child.record(std::string(when) + ".enabled", platform::CrashReporter::isEnabled());
            child.record(std::string(when) + ".optedOut", platform::CrashReporter::isOptedOut());
            child.record(std::string(when) + ".dispatchSeconds",
                         platform::AnalyticsClient::shared().dispatchInterval().count());
        };
        child.delegate.applicationDidFinishLaunching(child.application);
        state("offAtLaunch");
        // Simulates the Wi-Fi watch reporting that the machine is on Wi-Fi, then off, then on
        // again.
        child.wifi()->change(true);
        state("on");
        child.wifi()->change(false);
        state("off");
        child.wifi()->change(true);
        state("onAgain");
    });
    ASSERT_EQ(run.status, 0);
    // A superset, because not every key of every step is checked.
    EXPECT_THAT(run.results, testing::IsSupersetOf(Results{
                                 {"offAtLaunch.started", "0"},
                                 {"offAtLaunch.enabled", "0"},
                                 {"offAtLaunch.dispatchSeconds", "0"},
                                 {"on.started", "1"},
                                 {"on.enabled", "1"},
                                 {"on.optedOut", "0"},
                                 {"on.dispatchSeconds", "20"},
                                 {"off.optedOut", "1"},
                                 {"off.dispatchSeconds", "0"},
                                 {"onAgain.optedOut", "0"},
                             }));
    // Two start lines over the sequence, and none at launch, since offAtLaunch.started is 0.
    EXPECT_EQ(run.logStartingWith("Starting crash reporting (crash-local)").size(), 2u);
}

TEST(ApplicationAppDelegateTest, OnWifiAtLaunchCrashReportingStartsAtOnce) {
    LaunchFolders folders;
    auto settings = withAnalytics;
    settings["M_CRITTERCISM_APP_ID"] = "crash-local";
    folders.writeInfo(settings);
    ChildRun run = folders.run(
        [](Child &child) {
            child.delegate.applicationDidFinishLaunching(child.application);
            child.record("enabled", platform::CrashReporter::isEnabled());
        },
        true);
    // With the flag set, reporting is enabled straight after the launch, with no Wi-Fi change.
    EXPECT_EQ(run.results["enabled"], "1");
}

// An exception that nothing catches is logged with its text and the call stack, by the handler
// the launch installed, also behind the usage analytics' own handler.
TEST(ApplicationAppDelegateTest, AnUncaughtExceptionIsLoggedWithItsStack) {
    // Both runs crash the same way, so the logging does not depend on whether the analytics
    // handler is also installed.
    for (const bool analytics : {false, true}) {
        SCOPED_TRACE(analytics ? "with analytics" : "without analytics");
        LaunchFolders folders;
        folders.writeInfo(analytics ? withAnalytics : std::map<std::string, std::string>{});
        ChildRun run = folders.run([](Child &child) {
            child.delegate.applicationDidFinishLaunching(child.application);
            // Nothing on a thread catches what its function throws.
            std::thread([] {
                throw vorlund::MetaStoreException(vorlund::MStringCRef("no store assigned"),
                                                  "tests/app/launch", 1);
            }).join();
        });
        // The child ends through abort, reported as 128 plus the signal number.
        EXPECT_EQ(run.status, 128 + SIGABRT);
        const auto crash = run.logStartingWith("CRASH: ");
        ASSERT_EQ(crash.size(), 1u);
        EXPECT_THAT(crash[0], HasSubstr("MetaStoreException"));
        EXPECT_THAT(crash[0], HasSubstr("no store assigned"));
        EXPECT_EQ(run.logStartingWith("Stack Trace: (").size(), 1u);
        if (analytics) {
            // The last record is an exception hit, so the analytics handler ran as well as the
            // logging one.
            EXPECT_THAT(folders.analyticsLines().back(), HasSubstr("\"type\":\"exception\""));
        }
    }
}

} // namespace
