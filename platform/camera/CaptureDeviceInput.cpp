// The device's answer, taken once when the input is made.
#include "platform/camera/CaptureDeviceInput.h"

#include <cassert>

namespace platform::camera {

CaptureDeviceInput::CaptureDeviceInput(std::shared_ptr<CaptureDevice> device)
    : _device(std::move(device)) {
    assert(_device);
    if (Outcome<void> checked = _device->checkInput(); !checked) {
        _error = checked.error();
    }
}

} // namespace platform::camera
