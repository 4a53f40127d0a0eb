// The notification thread waits on the rtnetlink socket and the wake eventfd together; after any
// link or address message it drains the socket and looks at the interfaces again, so a burst of
// messages gives one look and only a changed answer runs a handler.
#include "platform/reachability/WifiReachability.h"

#include "platform/foundation/ThreadStart.h"
#include "platform/log/SystemLog.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <map>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// The kernel's mark of a mobile-broadband modem's interface, which the WWAN subsystem and the USB
// modem drivers set alike.
bool isCellular(const std::filesystem::path &interfaceFolder) {
    std::ifstream uevent(interfaceFolder / "uevent");
    for (std::string line; std::getline(uevent, line);) {
        if (line == "DEVTYPE=wwan") {
            return true;
        }
    }
    return false;
}

// An address a peer on the network could answer: IPv4, or IPv6 other than link-local (which an
// interface gets by itself as soon as it is up).
bool isUsableAddress(const sockaddr *address) {
    if (!address) {
        return false;
    }
    if (address->sa_family == AF_INET) {
        return true;
    }
    if (address->sa_family == AF_INET6) {
        const auto *ipv6 = reinterpret_cast<const sockaddr_in6 *>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&ipv6->sin6_addr);
    }
    return false;
}

} // namespace

WifiReachability::WifiReachability(std::filesystem::path sysfsRoot)
    : _sysfsRoot(std::move(sysfsRoot)) {}

WifiReachability::~WifiReachability() {
    stop();
}

bool WifiReachability::isReachableViaWifi() const {
    ifaddrs *interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        systemLog(LogLevel::warning, "cannot list network interfaces: %s", std::strerror(errno));
        return false;
    }
    // An interface is listed once for each of its addresses: its sysfs entry is read once.
    std::map<std::string, bool> cellular;
    bool reachable = false;
    for (const ifaddrs *entry = interfaces; entry && !reachable; entry = entry->ifa_next) {
        if (!entry->ifa_name || (entry->ifa_flags & IFF_LOOPBACK) != 0 ||
            (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_RUNNING) == 0 ||
            !isUsableAddress(entry->ifa_addr)) {
            continue;
        }
        const auto [known, added] = cellular.try_emplace(entry->ifa_name, false);
        if (added) {
            known->second = isCellular(_sysfsRoot / "class" / "net" / entry->ifa_name);
        }
        reachable = !known->second;
    }
    freeifaddrs(interfaces);
    return reachable;
}

Outcome<void> WifiReachability::start() {
    if (_thread.joinable()) {
        return Failure{"the reachability monitor runs already"};
    }
    _netlink = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (_netlink < 0) {
        return Failure{std::string("cannot open an rtnetlink socket: ") + std::strerror(errno)};
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    _wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (::bind(_netlink, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        _wake < 0) {
        const std::string error = std::strerror(errno);
        stop();
        return Failure{"cannot listen for network changes: " + error};
    }
    Outcome<std::thread> thread = startThread("the network watch's thread", [this] { run(); });
    if (!thread) {
        stop();
        return Failure{thread.error()};
    }
    _thread = std::move(thread).value();
    return {};
}

void WifiReachability::stop() {
    if (_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(_wake, &one, sizeof one);
        _thread.join();
    }
    for (int *descriptor : {&_netlink, &_wake}) {
        if (*descriptor >= 0) {
            ::close(*descriptor);
            *descriptor = -1;
        }
    }
}

void WifiReachability::run() {
    bool reachable = isReachableViaWifi();
    if (const Handler &handler = reachable ? _reachable : _unreachable) {
        handler(*this);
    }
    // On the heap: the thread's stack may be as small as the shell's limit (ulimit -s).
    constexpr std::size_t bufferBytes = 16384;
    const std::unique_ptr<char[]> buffer(new char[bufferBytes]);
    for (;;) {
        pollfd waits[2] = {{_netlink, POLLIN, 0}, {_wake, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            systemLog(LogLevel::error, "reachability monitor stops: %s", std::strerror(errno));
            return;
        }
        if (waits[1].revents != 0) {
            return;
        }
        // Only that something changed matters; an overrun (ENOBUFS) means the same.
        for (;;) {
            const ssize_t received = ::recv(_netlink, buffer.get(), bufferBytes, 0);
            if (received <= 0 && !(received < 0 && (errno == ENOBUFS || errno == EINTR))) {
                break;
            }
        }
        const bool now = isReachableViaWifi();
        if (now == reachable) {
            continue;
        }
        reachable = now;
        if (const Handler &handler = reachable ? _reachable : _unreachable) {
            handler(*this);
        }
    }
}

} // namespace platform
