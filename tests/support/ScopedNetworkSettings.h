// Sets the process's network settings for a test's scope and restores the former ones after.
#pragma once

#include "platform/net/NetworkSettings.h"

namespace testsupport {

class ScopedNetworkSettings {
public:
    explicit ScopedNetworkSettings(platform::NetworkSettings settings)
        : _former(platform::NetworkSettings::current()) {
        platform::NetworkSettings::set(std::move(settings));
    }
    ScopedNetworkSettings(const ScopedNetworkSettings &) = delete;
    ScopedNetworkSettings &operator=(const ScopedNetworkSettings &) = delete;
    ~ScopedNetworkSettings() { platform::NetworkSettings::set(std::move(_former)); }

private:
    platform::NetworkSettings _former;
};

} // namespace testsupport
