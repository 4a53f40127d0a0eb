// Loading and tinting pictures.
#include "app/shell/ImageTinting.h"

#include "platform/device/DeviceIdiom.h"

#include <algorithm>
#include <cmath>

using platform::RgbaImage;
using platform::ui::Colour;
using platform::ui::Image;

std::optional<Image> ImageTinting::as_tintedImageNamed(std::string_view name, Colour color,
                                                       double screenScale) {
    // Without a main bundle there is nowhere to look the picture up, which gives nothing, as a
    // missing picture does.
    const platform::Bundle *bundle = platform::Bundle::main();
    if (!bundle) {
        return std::nullopt;
    }
    const std::optional<Image> image =
        Image::named(*bundle, name, platform::deviceIdiom(), screenScale);
    if (!image) {
        return std::nullopt;
    }
    return tinted(*image, color);
}

Image ImageTinting::tinted(const Image &image, Colour color) {
    const float alpha = std::clamp(color.alpha, 0.0f, 1.0f);
    // The colour premultiplied by its alpha, each part first clamped to 0..1.
    const float source[3] = {std::clamp(color.red, 0.0f, 1.0f) * alpha,
                             std::clamp(color.green, 0.0f, 1.0f) * alpha,
                             std::clamp(color.blue, 0.0f, 1.0f) * alpha};
    const RgbaImage &pixels = image.pixels();
    RgbaImage result = pixels;
    std::uint8_t *bytes = result.bytes();
    for (std::size_t at = 0; at < result.byteCount(); at += RgbaImage::bytesPerPixel) {
        // The alpha byte (0..255) scales the colour to the pixel's coverage; the channel loop
        // stops before it, so alpha is kept.
        const float coverage = bytes[at + 3];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const float mixed = source[channel] * coverage + bytes[at + channel] * (1 - alpha);
            // Capping at coverage keeps the result premultiplied. Example: red at alpha 0.5 over
            // pixel (0,0,200,255) gives red 127.5, rounded to 128, and blue 200×0.5 = 100.
            bytes[at + channel] = static_cast<std::uint8_t>(std::lround(std::min(mixed, coverage)));
        }
    }
    return Image(std::move(result), image.scale());
}
