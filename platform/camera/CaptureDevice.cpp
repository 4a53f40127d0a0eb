// The input claim shared by every kind of device.
#include "platform/camera/CaptureDevice.h"

namespace platform::camera {

bool CaptureDevice::claimInput(const void *session) {
    std::lock_guard lock(_claimMutex);
    if (_inputOf != nullptr && _inputOf != session) {
        return false;
    }
    _inputOf = session;
    return true;
}

void CaptureDevice::releaseInput(const void *session) {
    std::lock_guard lock(_claimMutex);
    if (_inputOf == session) {
        _inputOf = nullptr;
    }
}

} // namespace platform::camera
