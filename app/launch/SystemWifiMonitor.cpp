// The Wi-Fi watch over the platform's reachability monitor.
#include "app/launch/WifiMonitor.h"

#include "platform/log/SystemLog.h"
#include "platform/reachability/WifiReachability.h"

namespace {

// Adapts platform::WifiReachability to the WifiMonitor interface; all state is the one platform
// monitor it owns.
class SystemWifiMonitor final : public WifiMonitor {
public:
    bool isReachableViaWifi() const override { return _monitor.isReachableViaWifi(); }
    void setReachableHandler(Handler handler) override {
        // The handler is wrapped before it reaches the platform, so it receives this WifiMonitor
        // rather than the platform object.
        _monitor.setReachableHandler(forward(std::move(handler)));
    }
    void setUnreachableHandler(Handler handler) override {
        _monitor.setUnreachableHandler(forward(std::move(handler)));
    }
    void startNotifier() override {
        // A failed start is only logged, so the program goes on without change notifications
        // instead of failing.
        if (auto started = _monitor.start(); !started) {
            platform::systemLog(platform::LogLevel::warning, "no network notifications: %s",
                                started.error().c_str());
        }
    }

private:
    // The wrapper captures this, so the monitor must outlive every notification the platform
    // delivers.
    platform::WifiReachability::Handler forward(Handler handler) {
        return
            [this, handler = std::move(handler)](platform::WifiReachability &) { handler(*this); };
    }

    platform::WifiReachability _monitor;
};

} // namespace

std::unique_ptr<WifiMonitor> makeSystemWifiMonitor() {
    return std::make_unique<SystemWifiMonitor>();
}
