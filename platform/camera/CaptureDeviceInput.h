// A camera made the input of a capture session. Making one never fails outright: the input
// carries the error report of a device that cannot serve now, and a session still decides
// whether to take it, as the calling code checks both.
#pragma once

#include "platform/camera/CaptureDevice.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::camera {

class CaptureDeviceInput {
public:
    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device);

    const std::shared_ptr<CaptureDevice> &device() const { return _device; }
    // Why the device cannot serve as an input, or nothing.
    const std::optional<std::string> &error() const { return _error; }

private:
    std::shared_ptr<CaptureDevice> _device;
    std::optional<std::string> _error;
};

} // namespace platform::camera
