// How a window shows the interface: the window's shape decides the layout, and only the device's
// turning turns the interface within it.
//
// A tall window shows a portrait interface upright, a wide one a landscape interface (a phone
// whose output is turned already), so that a window the user makes wide is laid out wide and
// upright. The device's orientation (the program's option, the input script, a test) turns the
// interface to the orientation the device is held in, where the root controller allows it (the
// orientation lock answers there); an interface the window's shape does not show upright turns
// within the window as a whole. A change of the window's shape is no turn of the device: the
// interface becomes upright in the new shape whatever the controller allows.
#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Size.h"

#include <optional>

namespace platform::ui {

enum class WindowShape { tall, wide };

// Wide when wider than tall; a square window is tall.
WindowShape windowShapeOf(Size size);

bool isLandscape(InterfaceOrientation orientation);

// The interface orientation a window of the shape shows upright: portrait in a tall one; in a
// wide one either landscape, the current one when it is landscape, else landscape right (the
// side a device held landscape left shows).
InterfaceOrientation uprightOrientation(WindowShape shape, InterfaceOrientation current);

// The interface orientation for the device held so. Nothing: the device is held as the window
// shows the interface upright, and it is so whatever the mask says (the mask holds against the
// device's turning alone). Else, among those the mask allows: the device's (lying flat or
// unknown: the current one) when allowed, else the current one when allowed, else the first
// allowed.
InterfaceOrientation orientationForDevice(std::optional<DeviceOrientation> device,
                                          WindowShape shape, unsigned allowed,
                                          InterfaceOrientation current);

// How far (radians) the interface turns within a window of the shape to stand in the
// orientation: 0 for the orientation the shape shows upright.
double turnWithinWindow(WindowShape shape, InterfaceOrientation interface);

} // namespace platform::ui
