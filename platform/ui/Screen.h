// The screen the program shows itself on, as the calling code asks about it: its size in points
// and in pixels, its scale, and how the device is held. A desktop has no device to hold, so all
// of it comes from settings: the window's own size and scale unless options say otherwise, and
// a device orientation that follows the window's shape (a wide window is held on its side)
// unless an option, a script or a test sets one.
//
// The program's options "--screen-size WIDTHxHEIGHT" (points), "--scale N" and
// "--device-orientation N" (the calling code's numbers: 1 portrait, 2 upside down, 3 landscape
// left, 4 landscape right, 5 face up, 6 face down) set these settings.
#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/Size.h"

#include <optional>
#include <string_view>

namespace platform::ui {

// Numbered as the calling code compares them.
enum class DeviceOrientation {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 3,
    landscapeRight = 4,
    faceUp = 5,
    faceDown = 6,
};

// The interface orientation that shows the right way up on a device held so: the same number
// for the four upright ones (a device held landscape left shows the interface landscape right,
// both 3); nothing for face up, face down and unknown.
std::optional<InterfaceOrientation> interfaceOrientationFor(DeviceOrientation device);

class Screen {
public:
    // The posted name when the device orientation changes (no object).
    static constexpr const char *deviceOrientationDidChangeNotification =
        "UIDeviceOrientationDidChangeNotification";

    // What a program sets over the given defaults.
    struct Settings {
        std::optional<Size> size;
        std::optional<double> scale;
        std::optional<DeviceOrientation> deviceOrientation;
    };

    Screen(Size size, double scale) : _size(size), _scale(scale) {}

    // In points, in the device's portrait shape, and in pixels.
    Size bounds() const { return _size; }
    Size nativeBounds() const { return {_size.width * _scale, _size.height * _scale}; }
    double scale() const { return _scale; }
    void apply(const Settings &settings);

    // The set orientation, else the one the window's shape gives: a wide window is held
    // landscape left, a tall one portrait.
    DeviceOrientation deviceOrientation(Size windowSize) const;
    // The orientation set by an option, a script, a test or a window's change of shape; nothing
    // while the device is held as the window shows the interface.
    std::optional<DeviceOrientation> deviceOrientationSetting() const { return _deviceOrientation; }
    void setDeviceOrientation(std::optional<DeviceOrientation> orientation) {
        _deviceOrientation = orientation;
    }

private:
    Size _size;
    double _scale;
    std::optional<DeviceOrientation> _deviceOrientation;
};

} // namespace platform::ui
