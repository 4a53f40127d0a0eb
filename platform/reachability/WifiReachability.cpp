// The notification thread waits on the rtnetlink socket and the wake eventfd together; after any
// link or address message it drains the socket and looks at the interfaces again, so a burst of
// messages gives one look and only a changed answer runs a handler.
#include "platform/reachability/WifiReachability.h"

#include "platform/foundation/ThreadStart.h"
#include "platform/log/SystemLog.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

bool isWireless(const std::filesystem::path &interfaceFolder) {
    std::error_code code;
    return std::filesystem::exists(interfaceFolder / "wireless", code) ||
           std::filesystem::exists(interfaceFolder / "phy80211", code);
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
    std::set<std::string> wireless;
    std::error_code code;
    for (const auto &entry :
         std::filesystem::directory_iterator(_sysfsRoot / "class" / "net", code)) {
        if (isWireless(entry.path())) {
            wireless.insert(entry.path().filename().string());
        }
    }
    if (wireless.empty()) {
        return false;
    }
    ifaddrs *interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        systemLog(LogLevel::warning, "cannot list network interfaces: %s", std::strerror(errno));
        return false;
    }
    bool reachable = false;
    for (const ifaddrs *entry = interfaces; entry && !reachable; entry = entry->ifa_next) {
        reachable = entry->ifa_name && wireless.count(entry->ifa_name) != 0 &&
                    (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0 &&
                    isUsableAddress(entry->ifa_addr);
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
    Outcome<std::thread> thread = startThread("the Wi-Fi watch's thread", [this] { run(); });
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
