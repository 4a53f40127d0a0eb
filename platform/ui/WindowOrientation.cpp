// The rules of a window's orientation.
#include "platform/ui/WindowOrientation.h"

#include <numbers>

namespace platform::ui {
namespace {

constexpr InterfaceOrientation allOrientations[] = {
    InterfaceOrientation::portrait, InterfaceOrientation::landscapeRight,
    InterfaceOrientation::landscapeLeft, InterfaceOrientation::portraitUpsideDown};

bool allows(unsigned mask, InterfaceOrientation orientation) {
    return (mask & (1u << static_cast<unsigned>(orientation))) != 0;
}

// How far the content of an orientation is turned from the device's portrait.
double angleOf(InterfaceOrientation orientation) {
    switch (orientation) {
    case InterfaceOrientation::portrait:
        return 0;
    case InterfaceOrientation::landscapeRight:
        return std::numbers::pi / 2;
    case InterfaceOrientation::landscapeLeft:
        return -std::numbers::pi / 2;
    case InterfaceOrientation::portraitUpsideDown:
        return std::numbers::pi;
    }
    return 0;
}

} // namespace

WindowShape windowShapeOf(Size size) {
    return size.width > size.height ? WindowShape::wide : WindowShape::tall;
}

bool isLandscape(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::landscapeLeft ||
           orientation == InterfaceOrientation::landscapeRight;
}

InterfaceOrientation uprightOrientation(WindowShape shape, InterfaceOrientation current) {
    if (shape == WindowShape::tall) {
        return InterfaceOrientation::portrait;
    }
    // Either landscape shows upright in a wide window, so that an interface turned to one is
    // never turned a second time when the window takes the wide shape.
    return isLandscape(current) ? current : InterfaceOrientation::landscapeRight;
}

InterfaceOrientation orientationForDevice(std::optional<DeviceOrientation> device,
                                          WindowShape shape, unsigned allowed,
                                          InterfaceOrientation current) {
    if (!device) {
        return uprightOrientation(shape, current);
    }
    const InterfaceOrientation wanted = interfaceOrientationFor(*device).value_or(current);
    if (allows(allowed, wanted)) {
        return wanted;
    }
    if (allows(allowed, current)) {
        return current;
    }
    for (InterfaceOrientation orientation : allOrientations) {
        if (allows(allowed, orientation)) {
            return orientation;
        }
    }
    return current;
}

double turnWithinWindow(WindowShape shape, InterfaceOrientation interface) {
    return angleOf(interface) - angleOf(uprightOrientation(shape, interface));
}

} // namespace platform::ui
