// A picture in memory as the renderer uses it: 8-bit red, green, blue and alpha per pixel,
// colours premultiplied by alpha, rows from the top down with no padding between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class RgbaImage {
public:
    struct Pixel {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t alpha = 0;

        friend bool operator==(const Pixel &, const Pixel &) = default;
    };

    static constexpr int bytesPerPixel = 4;

    RgbaImage() = default;
    // Every pixel starts transparent black. Sizes below zero count as zero.
    RgbaImage(int width, int height);

    int width() const { return _width; }
    int height() const { return _height; }
    std::size_t rowBytes() const { return static_cast<std::size_t>(_width) * bytesPerPixel; }

    std::uint8_t *bytes() { return _bytes.data(); }
    const std::uint8_t *bytes() const { return _bytes.data(); }
    std::size_t byteCount() const { return _bytes.size(); }

    // x from the left, y from the top; both must lie inside the picture.
    Pixel pixel(int x, int y) const;
    void setPixel(int x, int y, Pixel pixel);

    friend bool operator==(const RgbaImage &, const RgbaImage &) = default;

private:
    std::size_t offset(int x, int y) const;

    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _bytes;
};

} // namespace platform
