// The idiom setting.
#include "platform/device/DeviceIdiom.h"

#include <atomic>

namespace platform {
namespace {

// Atomic so any thread may read it. Relaxed order suffices because no other data is published with
// it.
std::atomic<DeviceIdiom> currentIdiom{DeviceIdiom::phone};

} // namespace

DeviceIdiom deviceIdiom() {
    return currentIdiom.load(std::memory_order_relaxed);
}

void setDeviceIdiom(DeviceIdiom idiom) {
    currentIdiom.store(idiom, std::memory_order_relaxed);
}

} // namespace platform
