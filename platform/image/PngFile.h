// Reading and writing PNG files. In memory, pictures are premultiplied RGBA (RgbaImage); in the
// file, alpha is straight as PNG requires, so the conversion happens here and nowhere else.
#pragma once

#include "platform/Outcome.h"
#include "platform/image/PixelLayout.h"
#include "platform/image/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace platform {

class PngFile {
public:
    // Larger sides are refused before any pixel memory is taken, so a damaged or hostile
    // header cannot ask for gigabytes.
    static constexpr int maximumSide = 16384;

    // Any PNG colour type and bit depth, interlaced or not, becomes 8-bit premultiplied RGBA.
    static Outcome<RgbaImage> read(const std::string &path);
    // The same from a PNG file's bytes in memory (such as a download); name says in failures
    // where they came from. A picture of more pixels than maximumPixels fails, also before any
    // pixel memory is taken.
    static Outcome<RgbaImage>
    decode(std::string_view bytes, const std::string &name,
           std::uint64_t maximumPixels = std::numeric_limits<std::uint64_t>::max());

    // Where read puts the pixels: called once, when the size is known, with the width, the
    // height and the number of bytes they take; returns memory for that many bytes (nullptr
    // fails the read). Whatever it holds after a failed read is no picture.
    using Destination = std::function<std::uint8_t *(int width, int height, std::size_t byteCount)>;
    // The same straight into the layout the caller wants, rows from the top without padding:
    // a caller that keeps the pixels in memory of its own saves a copy and a repacking pass.
    static Outcome<void> read(const std::string &path, PixelLayout layout,
                              const Destination &destination);

    // Writes 8-bit RGBA with straight alpha, as writeOutputFile writes (OutputFile.h): a file
    // at the path is replaced only by a whole picture, a device or FIFO written into, and a
    // failure leaves whatever was there.
    static Outcome<void> write(const std::string &path, const RgbaImage &image);
    // The PNG file's bytes of the picture.
    static Outcome<std::string> encode(const RgbaImage &image);
};

} // namespace platform
