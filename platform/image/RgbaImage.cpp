// Pixel access for RgbaImage.
#include "platform/image/RgbaImage.h"

#include <algorithm>
#include <cassert>

namespace platform {

// Members initialise in declaration order, so rowBytes() already sees the clamped _width; the
// vector zero-fills, giving transparent black.
RgbaImage::RgbaImage(int width, int height)
    : _width(std::max(width, 0)), _height(std::max(height, 0)),
      _bytes(rowBytes() * static_cast<std::size_t>(_height)) {}

std::size_t RgbaImage::offset(int x, int y) const {
    assert(x >= 0 && x < _width && y >= 0 && y < _height);
    // For x 2, y 1 in a 3-pixel-wide picture: 1 * 12 + 2 * 4 = byte 20.
    return static_cast<std::size_t>(y) * rowBytes() + static_cast<std::size_t>(x) * bytesPerPixel;
}

RgbaImage::Pixel RgbaImage::pixel(int x, int y) const {
    const std::uint8_t *at = _bytes.data() + offset(x, y);
    return {at[0], at[1], at[2], at[3]};
}

// Bytes go in red, green, blue, alpha order, as pixel() reads them back.
void RgbaImage::setPixel(int x, int y, Pixel pixel) {
    std::uint8_t *at = _bytes.data() + offset(x, y);
    at[0] = pixel.red;
    at[1] = pixel.green;
    at[2] = pixel.blue;
    at[3] = pixel.alpha;
}

} // namespace platform
