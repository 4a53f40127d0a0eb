// How large a program's window opens on a display: the interface keeps its size in points, at the
// pixels per point asked for where the window, decoration and all, fits the display's usable
// area (without panels and docks), else shrunk as a whole until it fits; and wholly on it.
#pragma once

#include "platform/gl/GLSurface.h"
#include "platform/ui/Size.h"

namespace platform::ui {

// The pixels per point at which a window of `points` fits `room` pixels: `scale` where it fits
// at that, else the largest that fits. A room of no size leaves `scale`.
double scaleToFit(Size points, double scale, SurfaceSize room);

// The surface's window takes the fitted size and a place wholly on its display; the scale it
// takes is returned. A surface on no display keeps `scale`. `minimum` is the smallest size in
// points the window may take: a window shown smaller takes it at the smaller scale (the window
// system holds a window at its minimum, so one kept at `scale` could not shrink to fit), and a
// window asked for smaller than it is fitted at that size.
double fitOnDisplay(GLSurface &surface, Size points, Size minimum, double scale);

} // namespace platform::ui
