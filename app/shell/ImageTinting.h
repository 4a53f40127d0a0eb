// Pictures in one colour: the colour laid over every pixel of a picture in proportion to the
// pixel's own coverage (source-atop), so that the shape and its soft edges stay and only the
// colour changes, as icons are tinted for their state.
#pragma once

#include "platform/ui/Colour.h"
#include "platform/ui/Image.h"

#include <optional>
#include <string_view>

class ImageTinting {
public:
    // The main bundle's picture of that name for the current idiom and the screen scale,
    // tinted; nothing when there is no such picture.
    static std::optional<platform::ui::Image>
    as_tintedImageNamed(std::string_view name, platform::ui::Colour color, double screenScale);
    // A new picture of the same size and scale: each pixel's alpha unchanged, its colour the
    // colour times the colour's alpha and the pixel's alpha, plus the pixel's own colour times
    // what the colour leaves through (one minus its alpha); premultiplied throughout.
    static platform::ui::Image tinted(const platform::ui::Image &image, platform::ui::Colour color);
};
