#include "platform/reachability/WifiReachability.h"

#include "tests/support/TemporaryFolder.h"
#include "tests/support/UnusedUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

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

int runIp(std::vector<const char *> arguments) {
    arguments.insert(arguments.begin(), "ip");
    arguments.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, "ip", nullptr, nullptr, const_cast<char *const *>(arguments.data()),
                     environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs in a child process inside a network namespace of its own: a veth pair whose one end a
// temporary sysfs tree marks wireless goes up with an address and down again. Writes what the
// handlers saw, one entry a line, to the result file; exits with skipStatus when the namespace
// or the interfaces cannot be made (not root, no iproute2).
[[noreturn]] void linkUpAndDownInANamespace(const std::filesystem::path &sysfs,
                                            const std::filesystem::path &result) {
    if (unshare(CLONE_NEWNET) != 0 ||
        runIp({"link", "add", "wlan-test", "type", "veth", "peer", "name", "wlan-peer"}) != 0) {
        _exit(skipStatus);
    }
    std::filesystem::create_directories(sysfs / "class/net/wlan-test/wireless");
    std::filesystem::create_directories(sysfs / "class/net/wlan-peer");
    std::filesystem::create_directories(sysfs / "class/net/lo");

    HandlerLog log;
    std::vector<std::string> seen;
    {
        WifiReachability monitor(sysfs);
        log.attach(monitor);
        const bool before = monitor.isReachableViaWifi();
        if (!monitor.start()) {
            _exit(2);
        }
        log.waitFor(1); // the state at start
        runIp({"link", "set", "wlan-peer", "up"});
        runIp({"address", "add", "192.0.2.1/24", "dev", "wlan-test"});
        runIp({"link", "set", "wlan-test", "up"});
        log.waitFor(2);
        const bool during = monitor.isReachableViaWifi();
        runIp({"link", "set", "wlan-test", "down"});
        seen = log.waitFor(3);
        seen.insert(seen.begin(), std::string("looked before: ") + (before ? "yes" : "no") +
                                      ", when up: " + (during ? "yes" : "no"));
    }
    std::ofstream file(result);
    for (const std::string &entry : seen) {
        file << entry << "\n";
    }
    file.close();
    _exit(0);
}

TEST(WifiReachabilityTest, AWirelessLinkGoingUpAndDownIsReportedInOrder) {
    testsupport::TemporaryFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        linkUpAndDownInANamespace(folder.path() / "sys", folder.path() / "result");
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == skipStatus) {
        GTEST_SKIP() << "needs root and iproute2 to make a network namespace";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream result(folder.path() / "result");
    std::vector<std::string> lines;
    for (std::string line; std::getline(result, line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"looked before: no, when up: yes", "unreachable",
                                               "reachable", "unreachable"}));
}

TEST(WifiReachabilityTest, WithoutAWirelessInterfaceItIsUnreachable) {
    testsupport::TemporaryFolder sysfs;
    // A wired interface that is up with an address: the loopback, listed but not wireless.
    std::filesystem::create_directories(sysfs.path() / "class/net/lo");
    HandlerLog log; // outlives the monitor, whose thread writes to it
    WifiReachability monitor(sysfs.path());
    EXPECT_FALSE(monitor.isReachableViaWifi());
    log.attach(monitor);
    ASSERT_TRUE(monitor.start());
    EXPECT_EQ(log.waitFor(1), std::vector<std::string>{"unreachable"});
}

TEST(WifiReachabilityTest, TheLoopbackMarkedWirelessCountsWhenUpWithAnAddress) {
    testsupport::TemporaryFolder sysfs;
    std::filesystem::create_directories(sysfs.path() / "class/net/lo/phy80211");
    EXPECT_TRUE(WifiReachability(sysfs.path()).isReachableViaWifi())
        << "the loopback is up, running and has 127.0.0.1";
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
              "cannot start the Wi-Fi watch's thread: Resource temporarily unavailable\n");
}

} // namespace
