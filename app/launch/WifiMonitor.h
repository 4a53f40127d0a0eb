// The watch on the local link that the reporting hooks follow ("Wi-Fi" as a phone means it: the
// network reachable, and not over the cellular interface): whether the machine reaches its
// network so now, and handlers run on the monitor's own thread, one at a time, at start and at
// every change. SystemWifiMonitor is the machine's; tests give their own.
#pragma once

#include <functional>
#include <memory>

class WifiMonitor {
public:
    using Handler = std::function<void(WifiMonitor &)>;

    virtual ~WifiMonitor() = default;

    virtual bool isReachableViaWifi() const = 0;
    // Set before startNotifier.
    virtual void setReachableHandler(Handler handler) = 0;
    virtual void setUnreachableHandler(Handler handler) = 0;
    // Starts the change notifications; a monitor that cannot listen logs why and stays quiet.
    virtual void startNotifier() = 0;
};

// The machine's interfaces, wired and wireless, through the platform's reachability monitor.
std::unique_ptr<WifiMonitor> makeSystemWifiMonitor();
