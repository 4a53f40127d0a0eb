// A canvas that draws nothing and counts the things it is given to draw (rectangles, pictures,
// texts, circles, lines; a picture repeated over an area is one): the page trial walks a frame
// of the page through it, with no window, no OpenGL and no texture. Text is measured as the
// windows measure it.
#pragma once

#include "platform/ui/Canvas.h"

#include <cstdint>

namespace platform::web {

class CountingCanvas final : public ui::Canvas {
public:
    std::uint64_t draws() const { return _draws; }

    void fillRect(const ui::Rect &, const ui::Colour &, float) override { ++_draws; }
    void drawTexture(const ui::Rect &, unsigned int, float, float, float, bool) override {
        ++_draws;
    }
    void drawCircle(ui::Point, double, const ui::Colour &, float, bool) override { ++_draws; }
    void drawLine(ui::Point, ui::Point, double, const ui::Colour &, float) override { ++_draws; }
    void drawImage(const ui::Rect &, const ui::Image &, float) override { ++_draws; }
    void drawTintedImage(const ui::Rect &, const ui::Image &, const ui::Colour &, float) override {
        ++_draws;
    }
    void drawImageRepeated(const ui::Rect &, const ui::Image &, const ui::Rect &, float) override {
        ++_draws;
    }
    void drawText(ui::Point, std::string_view, float, ui::FontWeight, const ui::Colour &,
                  float) override {
        ++_draws;
    }
    void pushClip(const ui::Rect &) override {}
    void popClip() override {}
    ui::Size measureText(std::string_view text, float size, ui::FontWeight weight) const override;

private:
    std::uint64_t _draws = 0;
};

} // namespace platform::web
