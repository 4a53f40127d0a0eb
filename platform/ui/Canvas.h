// What a view draws itself onto when its window is composited: rectangles, textures and text in
// window points, with opacity multiplied down the view tree. The compositor records every
// view's calls into one draw list per window, in tree order, so that a control drawn above an
// OpenGL view's layer shows above it.
#pragma once

#include "platform/ui/Colour.h"
#include "platform/ui/FontWeight.h"
#include "platform/ui/Rect.h"

#include <string_view>

namespace platform::ui {

class Image;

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
    // A disc, or with filled false its outline one point wide; alpha multiplies the colour's.
    virtual void drawCircle(Point centre, double radius, const Colour &colour, float alpha,
                            bool filled) = 0;
    // A straight stroke from one point to the other, width points wide, its ends cut square;
    // alpha multiplies the colour's.
    virtual void drawLine(Point from, Point to, double width, const Colour &colour,
                          float alpha) = 0;
    // A picture stretched over rect; alpha multiplies its own.
    virtual void drawImage(const Rect &rect, const Image &image, float alpha) = 0;
    // The same with its colours multiplied by colour: a picture of white shapes on a clear
    // ground shows its shapes in that colour.
    virtual void drawTintedImage(const Rect &rect, const Image &image, const Colour &colour,
                                 float alpha) = 0;
    // The picture repeated over area: one copy over tile (its place and size), the others beside
    // it in whole steps of the tile's size, across and down; only what lies in area shows. A
    // picture of one copy is a tile as large as area, or an area no larger than the tile.
    virtual void drawImageRepeated(const Rect &area, const Image &image, const Rect &tile,
                                   float alpha) = 0;
    // One line of UTF-8 text whose top-left corner is at origin, size points high.
    virtual void drawText(Point origin, std::string_view text, float size, FontWeight weight,
                          const Colour &colour, float alpha) = 0;
    // Limits what is drawn until the matching popClip to rect, within the limit before.
    virtual void pushClip(const Rect &rect) = 0;
    virtual void popClip() = 0;
    // The size the text takes when drawn.
    virtual Size measureText(std::string_view text, float size, FontWeight weight) const = 0;
};

} // namespace platform::ui
