// One picture from a camera and the sizes cameras deliver: 24-bit RGB, rows from the top down,
// packed without padding, numbered in the order the stream delivered them.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::camera {

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize &) const = default;
};

struct VideoFrame {
    FrameSize size;
    std::uint64_t number = 0; // 0 for the first frame of a stream
    std::vector<std::uint8_t> rgb;

    // The red, green and blue bytes of the pixel at (x, y).
    const std::uint8_t *pixel(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * size.width + x) * 3;
    }
};

} // namespace platform::camera
