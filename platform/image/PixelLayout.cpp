// The conversion from a PNG's straight alpha to the layouts the renderer takes. Most pictures
// are wholly or mostly opaque, and an opaque pixel's colours are already premultiplied: those
// pixels are passed over two at a time, and only the others are multiplied.
#include "platform/image/PixelLayout.h"

#include <cassert>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint8_t opaque = 255;

// Rounds to nearest; 255 is odd, so an exact half never occurs. At alpha 255 it gives the
// colour back unchanged, so opaque pixels need no work.
std::uint8_t premultiply(std::uint8_t colour, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

void premultiplyPixel(std::uint8_t *pixel) {
    const std::uint8_t alpha = pixel[3];
    for (int channel = 0; channel < 3; ++channel) {
        pixel[channel] = premultiply(pixel[channel], alpha);
    }
}

// In single precision, in this order, as the renderer's textures have always been made.
std::uint8_t luminanceOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const float value = (static_cast<float>(red) * 0.299f + static_cast<float>(green) * 0.587f) +
                        static_cast<float>(blue) * 0.114f;
    return static_cast<std::uint8_t>(value);
}

// The alpha bytes of two RGBA pixels, in whatever byte order the machine loads 8 bytes in.
std::uint64_t alphaOfTwoPixels() {
    constexpr std::uint8_t pattern[8] = {0, 0, 0, opaque, 0, 0, 0, opaque};
    std::uint64_t mask = 0;
    std::memcpy(&mask, pattern, sizeof mask);
    return mask;
}

// In place: only pixels whose alpha is below 255 change.
void premultiplyInPlace(std::uint8_t *pixels, std::size_t pixelCount) {
    const std::uint64_t alphaMask = alphaOfTwoPixels();
    std::size_t index = 0;
    for (; index + 2 <= pixelCount; index += 2) {
        std::uint8_t *pair = pixels + 4 * index;
        std::uint64_t word = 0;
        std::memcpy(&word, pair, sizeof word);
        if ((word & alphaMask) == alphaMask) {
            continue;
        }
        premultiplyPixel(pair);
        premultiplyPixel(pair + 4);
    }
    if (index < pixelCount) {
        premultiplyPixel(pixels + 4 * index);
    }
}

// The premultiplied colour of one straight pixel, without changing the source.
struct Premultiplied {
    std::uint8_t red, green, blue, alpha;
};
// Font atlases and sheets are mostly transparent, and a transparent pixel keeps no colour.
inline Premultiplied premultiplied(const std::uint8_t *pixel, bool mayHaveAlpha) {
    const std::uint8_t alpha = mayHaveAlpha ? pixel[3] : opaque;
    if (alpha == opaque) {
        return {pixel[0], pixel[1], pixel[2], opaque};
    }
    if (alpha == 0) {
        return {0, 0, 0, 0};
    }
    return {premultiply(pixel[0], alpha), premultiply(pixel[1], alpha),
            premultiply(pixel[2], alpha), alpha};
}

} // namespace

std::size_t bytesPerPixel(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::premultipliedRgba:
        return 4;
    case PixelLayout::luminanceAlpha:
        return 2;
    case PixelLayout::luminance:
    case PixelLayout::alpha:
        return 1;
    }
    assert(false && "a pixel layout without a size");
    return 4;
}

void convertStraightRgba(const std::uint8_t *source, std::size_t pixelCount, PixelLayout layout,
                         bool mayHaveAlpha, std::uint8_t *destination) {
    switch (layout) {
    case PixelLayout::premultipliedRgba:
        if (destination != source) {
            std::memmove(destination, source, 4 * pixelCount);
        }
        if (mayHaveAlpha) {
            premultiplyInPlace(destination, pixelCount);
        }
        return;
    case PixelLayout::luminanceAlpha:
        for (std::size_t index = 0; index < pixelCount; ++index) {
            const Premultiplied pixel = premultiplied(source + 4 * index, mayHaveAlpha);
            destination[2 * index] = luminanceOf(pixel.red, pixel.green, pixel.blue);
            destination[2 * index + 1] = pixel.alpha;
        }
        return;
    case PixelLayout::luminance:
        for (std::size_t index = 0; index < pixelCount; ++index) {
            const Premultiplied pixel = premultiplied(source + 4 * index, mayHaveAlpha);
            destination[index] = luminanceOf(pixel.red, pixel.green, pixel.blue);
        }
        return;
    case PixelLayout::alpha:
        if (!mayHaveAlpha) {
            std::memset(destination, opaque, pixelCount);
            return;
        }
        for (std::size_t index = 0; index < pixelCount; ++index) {
            destination[index] = source[4 * index + 3];
        }
        return;
    }
}

} // namespace platform
