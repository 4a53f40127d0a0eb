// How a view's content is placed when its size differs from the view's bounds. The numbers are
// the ones the calling code stores and compares (scale to fill 0, redraw 3, centre 4).
#pragma once

namespace platform::ui {

enum class ContentMode {
    scaleToFill = 0,
    scaleAspectFit = 1,
    scaleAspectFill = 2,
    redraw = 3,
    centre = 4,
    top = 5,
    bottom = 6,
    left = 7,
    right = 8,
    topLeft = 9,
    topRight = 10,
    bottomLeft = 11,
    bottomRight = 12,
};

} // namespace platform::ui
