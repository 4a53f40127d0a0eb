// A program's window fitted to its display.
#include "platform/ui/WindowFit.h"

#include "platform/log/SystemLog.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform::ui {

double scaleToFit(Size points, double scale, SurfaceSize room) {
    if (room.width <= 0 || room.height <= 0 || points.width <= 0 || points.height <= 0) {
        return scale;
    }
    return std::min({scale, room.width / points.width, room.height / points.height});
}

double fitOnDisplay(GLSurface &surface, Size points, Size minimum, double scale) {
    // The window shows no less than its minimum, whatever was asked for.
    points = {std::max(points.width, minimum.width), std::max(points.height, minimum.height)};
    const std::optional<SurfaceSize> room = surface.roomOnDisplay();
    const double fitted = room ? scaleToFit(points, scale, *room) : scale;
    if (fitted < scale) {
        systemLog(LogLevel::info,
                  "the window of %gx%g points is shown at %.3g pixels a point to fit the display",
                  points.width, points.height, fitted);
        // Lowered first: the window opened with the minimum of the scale asked for, which may
        // itself be larger than the display (320 points at 2 pixels a point on a screen 500
        // pixels high), and would hold the window there.
        const SurfaceSize smallest = pixelSizeOf(minimum, fitted);
        surface.setMinimumSize(smallest.width, smallest.height);
        const auto width = static_cast<int>(points.width * fitted);
        const auto height = static_cast<int>(points.height * fitted);
        if (Outcome<void> resized = surface.resize(width, height); !resized) {
            systemLog(LogLevel::error, "the window keeps its size: %s", resized.error().c_str());
        }
    }
    surface.keepOnDisplay();
    return fitted;
}

} // namespace platform::ui
