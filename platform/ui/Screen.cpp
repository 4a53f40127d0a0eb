// Screen settings.
#include "platform/ui/Screen.h"

namespace platform::ui {

std::optional<InterfaceOrientation> interfaceOrientationFor(DeviceOrientation device) {
    switch (device) {
    case DeviceOrientation::portrait:
    case DeviceOrientation::portraitUpsideDown:
    case DeviceOrientation::landscapeLeft:
    case DeviceOrientation::landscapeRight:
        // Casts through int, so the result keeps the device's number: portrait, 1, gives interface
        // orientation 1.
        return static_cast<InterfaceOrientation>(static_cast<int>(device));
    default:
        return std::nullopt;
    }
}

void Screen::apply(const Settings &settings) {
    // A setting left empty keeps the current value; an empty orientation never clears a stored
    // one.
    _size = settings.size.value_or(_size);
    _scale = settings.scale.value_or(_scale);
    if (settings.deviceOrientation) {
        _deviceOrientation = settings.deviceOrientation;
    }
}

DeviceOrientation Screen::deviceOrientation(Size windowSize) const {
    if (_deviceOrientation) {
        return *_deviceOrientation;
    }
    // A square window counts as tall: 600 by 600 gives portrait.
    return windowSize.width > windowSize.height ? DeviceOrientation::landscapeLeft
                                                : DeviceOrientation::portrait;
}

} // namespace platform::ui
