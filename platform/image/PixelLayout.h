// The byte layouts a decoded picture can be delivered in: premultiplied RGBA as the renderer
// draws it, or one of the packed forms textures take, each made from the premultiplied colours.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class PixelLayout {
    premultipliedRgba, // red, green, blue, alpha
    luminanceAlpha,    // luminance, alpha
    luminance,
    alpha,
};

std::size_t bytesPerPixel(PixelLayout layout);

// Straight-alpha RGBA pixels (as a PNG holds them) into the layout, premultiplied on the way, in
// one pass: destination may be the source itself, since every pixel lands at or before the one
// it is made from. Luminance is red x 0.299 + green x 0.587 + blue x 0.114 of the premultiplied
// colours in single precision, truncated. A picture that may hold transparent pixels says so in
// mayHaveAlpha; without it every alpha is taken as 255 and no pixel's alpha is looked at.
void convertStraightRgba(const std::uint8_t *source, std::size_t pixelCount, PixelLayout layout,
                         bool mayHaveAlpha, std::uint8_t *destination);

} // namespace platform
