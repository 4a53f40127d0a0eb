// The idiom setting and its command-line option.
#include "platform/device/DeviceIdiom.h"

#include "platform/foundation/CommandLineOption.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<DeviceIdiom> currentIdiom{DeviceIdiom::phone};

} // namespace

DeviceIdiom deviceIdiom() {
    return currentIdiom.load(std::memory_order_relaxed);
}

void setDeviceIdiom(DeviceIdiom idiom) {
    currentIdiom.store(idiom, std::memory_order_relaxed);
}

std::optional<DeviceIdiom> deviceIdiomFromArguments(int argc, const char *const *argv) {
    const std::optional<std::string_view> value = commandLineOption(argc, argv, "--idiom");
    if (value == "pad") {
        return DeviceIdiom::pad;
    }
    if (value == "phone") {
        return DeviceIdiom::phone;
    }
    return std::nullopt;
}

} // namespace platform
