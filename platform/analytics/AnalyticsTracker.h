// One tracker of the usage analytics: the hits it sends carry its tracking identifier. Made and
// owned by the AnalyticsClient; any thread may send.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class AnalyticsClient;

class AnalyticsTracker {
public:
    AnalyticsTracker(AnalyticsClient &client, std::string trackingId)
        : _client(client), _trackingId(std::move(trackingId)) {}
    AnalyticsTracker(const AnalyticsTracker &) = delete;
    AnalyticsTracker &operator=(const AnalyticsTracker &) = delete;

    const std::string &trackingId() const { return _trackingId; }

    void sendEvent(std::string_view category, std::string_view action, std::string_view label,
                   std::int64_t value);
    // A page hit: the path of the screen shown ("/launch/...").
    void sendView(std::string_view path);

private:
    AnalyticsClient &_client;
    const std::string _trackingId;
};

} // namespace platform
