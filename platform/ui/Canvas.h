// What a view draws itself onto when its window is composited: rectangles in window points,
// with colours and opacity already multiplied down the view tree. The compositor's OpenGL
// canvas draws at once; a canvas of drawn controls can record the same calls into its own
// draw list, so that the tree stays the one order in which everything appears.
#pragma once

#include "platform/ui/Colour.h"
#include "platform/ui/Rect.h"

namespace platform::ui {

class Canvas {
public:
    virtual ~Canvas() = default;

    // A flat rectangle; alpha multiplies the colour's own.
    virtual void fillRect(const Rect &rect, const Colour &colour, float alpha) = 0;
    // A texture of the window's OpenGL context, premultiplied, whose rows run from the bottom
    // up (as a framebuffer leaves them), shown over rect. Its pixels fill the part of the
    // texture given by usedWidth and usedHeight (0 to 1, for textures padded to a power of
    // two). An opaque texture covers what lies below whatever its alpha channel says.
    virtual void drawTexture(const Rect &rect, unsigned int texture, float usedWidth,
                             float usedHeight, float alpha, bool opaque) = 0;
};

} // namespace platform::ui
