// Whether this machine can reach its local network over Wi-Fi, and word when that changes.
// Reachable means: an interface that sysfs marks wireless ("wireless" or "phy80211" in its
// folder) is up, has a carrier and has an address (IPv4, or IPv6 beyond link-local). Changes are
// heard on an rtnetlink socket; the handlers run on the monitor's own thread, its serial queue:
// once for the state at start, then once per change, one at a time.
#pragma once

#include "platform/Outcome.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace platform {

class WifiReachability {
public:
    using Handler = std::function<void(WifiReachability &)>;

    // sysfsRoot is where the interfaces are listed ("/sys": /sys/class/net/<name>/...); tests
    // give a folder of their own to mark an interface wireless.
    explicit WifiReachability(std::filesystem::path sysfsRoot = "/sys");
    // Stops the notifications; a handler running now finishes first.
    ~WifiReachability();
    WifiReachability(const WifiReachability &) = delete;
    WifiReachability &operator=(const WifiReachability &) = delete;

    // Set before start.
    void setReachableHandler(Handler handler) { _reachable = std::move(handler); }
    void setUnreachableHandler(Handler handler) { _unreachable = std::move(handler); }

    // Looks now: any thread.
    bool isReachableViaWifi() const;

    // Starts listening; fails when the rtnetlink socket cannot be opened or the system refuses
    // the monitor's thread (ThreadStart.h). Once only.
    Outcome<void> start();
    void stop();

private:
    void run();

    const std::filesystem::path _sysfsRoot;
    Handler _reachable;
    Handler _unreachable;
    int _netlink = -1;
    int _wake = -1; // an eventfd that ends the thread's wait
    std::thread _thread;
};

} // namespace platform
