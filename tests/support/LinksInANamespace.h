// Network links of each kind a machine may have, made in a network namespace of a test's child
// process, for the tests of what counts as reaching the network. Each link is one end of a veth
// pair whose other end ("<name>p") is up when the link is to have its carrier; what kind of link
// it is lies in a tree of the test's that stands in for /sys/class/net, as the kernel marks it
// there (DEVTYPE in the interface's uevent: "wlan" for a wireless card, "wwan" for a
// mobile-broadband modem, none for a wired card).
#pragma once

#include <ifaddrs.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char **environ;

namespace testsupport {

enum class LinkKind { wired, wireless, modem };

struct TestLink {
    const char *name; // at most 14 characters, so that the peer's name fits too
    LinkKind kind = LinkKind::wired;
    bool up = true;
    bool carrier = true;
    // "192.0.2.1/24", "2001:db8::1/64", or empty for none but the link-local one IPv6 gives.
    const char *address = "";
};

// Runs `ip` with the arguments: whether it succeeded.
inline bool runIp(std::vector<const char *> arguments) {
    arguments.insert(arguments.begin(), "ip");
    arguments.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, "ip", nullptr, nullptr, const_cast<char *const *>(arguments.data()),
                     environ) != 0) {
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the interface has its carrier as the kernel reports it (IFF_RUNNING), which it sets a
// moment after both ends of a pair are up.
inline bool isRunning(const std::string &name) {
    ifaddrs *interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool running = false;
    for (const ifaddrs *entry = interfaces; entry; entry = entry->ifa_next) {
        running = running || (entry->ifa_name == name && (entry->ifa_flags & IFF_RUNNING) != 0);
    }
    freeifaddrs(interfaces);
    return running;
}

// Moves the calling process into a new network namespace (only the loopback, down, until links
// are made), brings its loopback up, and makes the links there, each one's description under
// sysfs/class/net/<name>/uevent. Returns once every link that is to have its carrier has it (at
// most ten seconds); false when the namespace or a link cannot be made (not root, no iproute2).
// For a child process: the namespace stays with the process.
inline bool makeLinksInANamespace(const std::vector<TestLink> &links,
                                  const std::filesystem::path &sysfs) {
    if (unshare(CLONE_NEWNET) != 0 || !runIp({"link", "set", "lo", "up"})) {
        return false;
    }
    std::filesystem::create_directories(sysfs / "class/net/lo");
    std::ofstream(sysfs / "class/net/lo/uevent") << "INTERFACE=lo\n";
    for (const TestLink &link : links) {
        const std::string peer = std::string(link.name) + "p";
        if (!runIp({"link", "add", link.name, "type", "veth", "peer", "name", peer.c_str()})) {
            return false;
        }
        std::filesystem::create_directories(sysfs / "class/net" / link.name);
        std::ofstream uevent(sysfs / "class/net" / link.name / "uevent");
        if (link.kind == LinkKind::wireless) {
            std::filesystem::create_directories(sysfs / "class/net" / link.name / "phy80211");
            uevent << "DEVTYPE=wlan\n";
        } else if (link.kind == LinkKind::modem) {
            uevent << "DEVTYPE=wwan\n";
        }
        uevent << "INTERFACE=" << link.name << "\n";
        std::vector<const char *> address{"address", "add", link.address, "dev", link.name};
        if (std::string_view(link.address).find(':') != std::string_view::npos) {
            // The IPv6 address is the link's at once, without the wait to learn it is no other's.
            address.push_back("nodad");
        }
        if (*link.address != '\0' && !runIp(address)) {
            return false;
        }
        if ((link.carrier && !runIp({"link", "set", peer.c_str(), "up"})) ||
            (link.up && !runIp({"link", "set", link.name, "up"}))) {
            return false;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const TestLink &link : links) {
        while (link.up && link.carrier && !isRunning(link.name)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return true;
}

// Lays the tree that makeLinksInANamespace wrote over /sys/class/net, in a mount namespace of the
// calling process's own, so that a program it starts reads the links' kinds where it reads the
// machine's. false when it cannot.
inline bool layOverTheInterfaceList(const std::filesystem::path &sysfs) {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount((sysfs / "class/net").c_str(), "/sys/class/net", nullptr, MS_BIND, nullptr) == 0;
}

} // namespace testsupport
