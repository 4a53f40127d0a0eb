// Whether this machine reaches its network other than over the cellular interface, as a phone's
// "reachable via Wi-Fi" means, and word when that changes. Reachable means: an interface that is
// neither the loopback nor a mobile-broadband (WWAN) modem, wired or wireless alike, is up, has a
// carrier and has an address (IPv4, or IPv6 beyond link-local). The kernel marks a modem's
// interface as such in sysfs ("DEVTYPE=wwan" in /sys/class/net/<name>/uevent); an interface sysfs
// does not list counts as no modem. Changes are heard on an rtnetlink socket; the handlers run on
// the monitor's own thread, its serial queue: once for the state at start, then once per change,
// one at a time.
#pragma once

#include "platform/Outcome.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace platform {

class WifiReachability {
public:
    using Handler = std::function<void(WifiReachability &)>;

    // sysfsRoot is where the interfaces are described ("/sys": /sys/class/net/<name>/uevent);
    // tests give a folder of their own to mark an interface a modem.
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
