// The device's answer, taken once when the input is made.
#include "platform/camera/CaptureDeviceInput.h"

#include "platform/log/SystemLog.h"

#include <cassert>

namespace platform::camera {

CaptureDeviceInput::CaptureDeviceInput(std::shared_ptr<CaptureDevice> device)
    : _device(std::move(device)) {
    assert(_device);
    if (Outcome<void> checked = _device->checkInput(); !checked) {
        _error = checked.error();
        systemLog(LogLevel::warning, "camera %s is no input: %s", _device->name().c_str(),
                  _error->c_str());
    }
}

} // namespace platform::camera
