// The process's network settings behind a lock: tests and the shell set them on one thread while
// downloads read them on the worker.
#include "platform/net/NetworkSettings.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex &settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

NetworkSettings &settings() {
    static NetworkSettings values;
    return values;
}

} // namespace

NetworkSettings NetworkSettings::current() {
    std::lock_guard lock(settingsMutex());
    return settings();
}

void NetworkSettings::set(NetworkSettings values) {
    std::lock_guard lock(settingsMutex());
    settings() = std::move(values);
}

} // namespace platform
