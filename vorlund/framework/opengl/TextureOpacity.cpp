// The scan runs once per upload over images up to a few megabytes: it tests eight bytes at a
// time, and a block of them at once, so that an opaque background costs little beside its
// decoding.
#include "vorlund/framework/opengl/TextureOpacity.h"

#include <cstring>

namespace vorlund::opengl {
namespace {

constexpr unsigned char opaque = 0xff;
constexpr std::size_t wordBytes = sizeof(std::uint64_t);
constexpr std::size_t wordsPerBlock = 8;

// The alpha bytes of the pixels in eight bytes: the last byte of each pixel.
std::uint64_t alphaMask(std::size_t bytesPerPixel) {
    unsigned char pattern[wordBytes] = {};
    for (std::size_t at = bytesPerPixel - 1; at < wordBytes; at += bytesPerPixel) {
        pattern[at] = opaque;
    }
    std::uint64_t mask = 0;
    std::memcpy(&mask, pattern, sizeof mask);
    return mask;
}

bool everyAlphaOpaque(const unsigned char *bytes, std::size_t byteCount,
                      std::size_t bytesPerPixel) {
    const std::uint64_t mask = alphaMask(bytesPerPixel);
    constexpr std::size_t blockBytes = wordBytes * wordsPerBlock;
    std::size_t at = 0;
    for (; at + blockBytes <= byteCount; at += blockBytes) {
        std::uint64_t block = ~std::uint64_t{0};
        for (std::size_t word = 0; word < wordsPerBlock; ++word) {
            std::uint64_t value = 0;
            std::memcpy(&value, bytes + at + word * wordBytes, sizeof value);
            block &= value;
        }
        if ((block & mask) != mask) {
            return false;
        }
    }
    // The rest, pixel by pixel: blocks are whole pixels for every format, so it starts at one.
    for (at += bytesPerPixel - 1; at < byteCount; at += bytesPerPixel) {
        if (bytes[at] != opaque) {
            return false;
        }
    }
    return true;
}

} // namespace

bool everyPixelOpaque(int32_t pixelFormat, const char *bytes, std::size_t pixelCount) {
    static constexpr std::size_t bytesPerPixel[] = {4, 2, 1, 1};
    constexpr int32_t luminance = 2;
    if (pixelFormat == luminance) {
        return true;
    }
    if (pixelFormat < 0 || pixelFormat > 3) {
        return false;
    }
    const std::size_t size = bytesPerPixel[pixelFormat];
    return everyAlphaOpaque(reinterpret_cast<const unsigned char *>(bytes), pixelCount * size,
                            size);
}

} // namespace vorlund::opengl
