#include "platform/reachability/WifiReachability.h"

#include "tests/support/LinksInANamespace.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/UnusedUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::WifiReachability;

namespace {

constexpr int skipStatus = 77;

// What the handlers saw, in order; "overlap" when one started while another ran.
class HandlerLog {
public:
    void attach(WifiReachability &monitor) {
        monitor.setReachableHandler([this](WifiReachability &) { record("reachable"); });
        monitor.setUnreachableHandler([this](WifiReachability &) { record("unreachable"); });
    }
    // Waits until the log has this many entries (or ten seconds passed).
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, std::chrono::seconds(10), [&] { return _entries.size() >= count; });
        return _entries;
    }

private:
    void record(const char *what) {
        if (_running.fetch_add(1) != 0) {
            what = "overlap";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // widen any overlap
        {
            std::lock_guard lock(_mutex);
            _entries.push_back(what);
        }
        _running.fetch_sub(1);
        _changed.notify_all();
    }

    std::atomic<int> _running{0};
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _entries;
};

// Runs the body in a child process, which makes the links in a network namespace of its own and
// their descriptions in a stand-in sysfs tree in the folder; the body's lines, written to the
// result file, come back. Skips the test where the namespace cannot be made (not root, no
// iproute2).
std::vector<std::string> inANamespaceWith(
    const std::vector<testsupport::TestLink> &links,
    const std::function<std::vector<std::string>(const std::filesystem::path &)> &body) {
    testsupport::TemporaryFolder folder;
    const std::filesystem::path sysfs = folder.path() / "sys";
    const std::filesystem::path result = folder.path() / "result";
    const pid_t child = fork();
    if (child == 0) {
        if (!testsupport::makeLinksInANamespace(links, sysfs)) {
            _exit(skipStatus);
        }
        const std::vector<std::string> lines = body(sysfs);
        std::ofstream file(result);
        for (const std::string &line : lines) {
            file << line << "\n";
        }
        file.close();
        _exit(file ? 0 : 2);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not end well: " << status;
        return {};
    }
    if (WEXITSTATUS(status) == skipStatus) {
        return {"skip"};
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream file(result);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

constexpr const char *skipReason = "needs root and iproute2 to make a network namespace";

using testsupport::LinkKind;
using testsupport::TestLink;

// What counts is a link that is not the cellular one: wired and wireless alike, up with a
// carrier and an address a peer could answer; a mobile-broadband modem never does.
TEST(WifiReachabilityTest, ALinkOtherThanAModemThatIsUpWithAnAddressIsReachable) {
    const struct {
        const char *what;
        std::vector<TestLink> links;
        bool reachable;
    } cases[] = {
        {"nothing but the loopback", {}, false},
        {"a wired link", {{"eth1", LinkKind::wired, true, true, "192.0.2.1/24"}}, true},
        {"a wireless link", {{"wlan1", LinkKind::wireless, true, true, "192.0.2.1/24"}}, true},
        {"a modem", {{"wwan1", LinkKind::modem, true, true, "192.0.2.1/24"}}, false},
        {"a modem and a wired link",
         {{"wwan1", LinkKind::modem, true, true, "192.0.2.1/24"},
          {"eth1", LinkKind::wired, true, true, "198.51.100.1/24"}},
         true},
        {"a wired link with a global IPv6 address",
         {{"eth1", LinkKind::wired, true, true, "2001:db8::1/64"}},
         true},
        {"a wired link with only its link-local address",
         {{"eth1", LinkKind::wired, true, true, ""}},
         false},
        {"a wired link without its carrier",
         {{"eth1", LinkKind::wired, true, false, "192.0.2.1/24"}},
         false},
        {"a wired link that is down",
         {{"eth1", LinkKind::wired, false, true, "192.0.2.1/24"}},
         false},
    };
    for (const auto &links : cases) {
        SCOPED_TRACE(links.what);
        const std::vector<std::string> seen =
            inANamespaceWith(links.links, [](const std::filesystem::path &sysfs) {
                return std::vector<std::string>{
                    WifiReachability(sysfs).isReachableViaWifi() ? "reachable" : "unreachable"};
            });
        if (seen == std::vector<std::string>{"skip"}) {
            GTEST_SKIP() << skipReason;
        }
        EXPECT_EQ(seen, std::vector<std::string>{links.reachable ? "reachable" : "unreachable"});
    }
}

// A wired link that comes up and goes down again, with a modem up all along: the handlers hear
// each change, in order, one at a time.
TEST(WifiReachabilityTest, ALinkGoingUpAndDownIsReportedInOrder) {
    const std::vector<std::string> seen = inANamespaceWith(
        {{"wwan1", LinkKind::modem, true, true, "192.0.2.1/24"},
         {"eth1", LinkKind::wired, false, true, "198.51.100.1/24"}},
        [](const std::filesystem::path &sysfs) {
            HandlerLog log;
            std::vector<std::string> entries;
            WifiReachability monitor(sysfs);
            log.attach(monitor);
            const bool before = monitor.isReachableViaWifi();
            if (!monitor.start()) {
                return std::vector<std::string>{"did not start"};
            }
            log.waitFor(1); // the state at start
            testsupport::runIp({"link", "set", "eth1", "up"});
            log.waitFor(2);
            const bool during = monitor.isReachableViaWifi();
            testsupport::runIp({"link", "set", "eth1", "down"});
            entries = log.waitFor(3);
            monitor.stop();
            entries.insert(entries.begin(), std::string("looked before: ") +
                                                (before ? "yes" : "no") +
                                                ", when up: " + (during ? "yes" : "no"));
            return entries;
        });
    if (seen == std::vector<std::string>{"skip"}) {
        GTEST_SKIP() << skipReason;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"looked before: no, when up: yes", "unreachable",
                                              "reachable", "unreachable"}));
}

// A monitor whose thread the system refuses (`ulimit -u`) fails to start, saying why, and the
// program goes on without its notifications.
TEST(WifiReachabilityTest, AThreadTheSystemRefusesFailsTheStart) {
    if (const auto reason = testsupport::UnusedUser::notRunReason()) {
        GTEST_SKIP() << *reason;
    }
    testsupport::TemporaryFolder sysfs;
    std::filesystem::create_directories(sysfs.path() / "class/net/lo");
    const testsupport::UnusedUser user;
    user.own(sysfs.path());
    const testsupport::ProgramEnd end = user.run([&] {
        WifiReachability monitor(sysfs.path());
        const platform::Outcome<void> started = monitor.start();
        std::fprintf(stderr, "%s\n", started ? "started" : started.error().c_str());
        return 0;
    });
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.errors,
              "cannot start the network watch's thread: Resource temporarily unavailable\n");
}

} // namespace
