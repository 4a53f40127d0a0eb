// The canvas the compositor draws a window's views onto: an ImGui draw list, with the window's
// fonts and its pictures' textures from the renderer. Every coordinate it hands on is finite
// and lies within reach of the window: what a view asks to draw is cut to the clip rectangle
// first (pictures with their texture coordinates), so that a huge box, a far position or a
// picture repeated a million times costs the vertices of what shows, and no more.
#pragma once

#include "platform/ui/Canvas.h"

#include <imgui.h>

#include <optional>

namespace platform::ui {

class ImGuiRenderer;

class ImGuiCanvas final : public Canvas {
public:
    ImGuiCanvas(ImDrawList &list, ImGuiRenderer &renderer) : _list(list), _renderer(renderer) {}

    // Further than this from the origin no vertex goes: floats still tell whole points apart
    // there, and no window reaches it.
    static constexpr double farthest = 1 << 24;

    void fillRect(const Rect &rect, const Colour &colour, float alpha) override;
    void drawTexture(const Rect &rect, unsigned int texture, float usedWidth, float usedHeight,
                     float alpha, bool opaque) override;
    void drawCircle(Point centre, double radius, const Colour &colour, float alpha,
                    bool filled) override;
    void drawLine(Point from, Point to, double width, const Colour &colour, float alpha) override;
    void drawImage(const Rect &rect, const Image &image, float alpha) override;
    void drawTintedImage(const Rect &rect, const Image &image, const Colour &colour,
                         float alpha) override;
    void drawImageRepeated(const Rect &area, const Image &image, const Rect &tile,
                           float alpha) override;
    void drawText(Point origin, std::string_view text, float size, FontWeight weight,
                  const Colour &colour, float alpha) override;
    void pushClip(const Rect &rect) override;
    void popClip() override;
    Size measureText(std::string_view text, float size, FontWeight weight) const override;

private:
    // The part of a rectangle that shows, and the texture coordinates there of a texture
    // that spans the whole rectangle.
    struct Placed {
        Rect shown;
        double u0, v0, u1, v1;
    };
    // The part of rect that shows, for a texture from (u0, v0) at its top left to (u1, v1) at
    // its bottom right; none when nothing of it shows or it is not a finite rectangle.
    std::optional<Placed> place(const Rect &rect, double u0, double v0, double u1, double v1) const;
    void addImage(unsigned int texture, const Placed &placed, ImU32 colour);

    ImDrawList &_list;
    ImGuiRenderer &_renderer;
};

} // namespace platform::ui
