// Comparing rendered frames with the reference pictures kept beside the tests: a small
// tolerance per channel, since software rasterisers may round a colour level either way.
// Every compared frame is also written where CTest collects test output, so that people can
// look at it, and a missing or differing reference says where the frame is.
#pragma once

#include "platform/image/PngFile.h"
#include "platform/image/RgbaImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace platform {
inline void PrintTo(const RgbaImage::Pixel &pixel, std::ostream *stream) {
    *stream << "(" << int(pixel.red) << ", " << int(pixel.green) << ", " << int(pixel.blue) << ", "
            << int(pixel.alpha) << ")";
}
} // namespace platform

namespace testsupport {

constexpr int referenceTolerance = 2;

// A colour attribute's 0xRRGGBBAA as the pixel an opaque clear with it leaves.
inline platform::RgbaImage::Pixel pixelOf(uint32_t color) {
    return {uint8_t(color >> 24), uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
}

inline bool closeTo(platform::RgbaImage::Pixel actual, platform::RgbaImage::Pixel expected) {
    auto near = [](int a, int b) { return std::abs(a - b) <= referenceTolerance; };
    return near(actual.red, expected.red) && near(actual.green, expected.green) &&
           near(actual.blue, expected.blue) && near(actual.alpha, expected.alpha);
}

// The pixels of the rectangle [left, right) x [top, bottom) in which two pictures differ clearly
// (by more than 40 levels in a colour channel): what a changed text or shape leaves, not a
// rasteriser's rounding.
inline int clearlyDifferingPixels(const platform::RgbaImage &one, const platform::RgbaImage &other,
                                  int left, int top, int right, int bottom) {
    int found = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const platform::RgbaImage::Pixel a = one.pixel(x, y);
            const platform::RgbaImage::Pixel b = other.pixel(x, y);
            found += std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                               std::abs(a.blue - b.blue)}) > 40
                         ? 1
                         : 0;
        }
    }
    return found;
}

// The first pixel (x, y) in which the frame differs from the reference beyond the tolerance;
// nothing when they match. Pictures of different sizes differ at (0, 0).
inline std::optional<std::pair<int, int>> firstDifference(const platform::RgbaImage &frame,
                                                          const platform::RgbaImage &expected) {
    if (expected.width() != frame.width() || expected.height() != frame.height()) {
        return std::pair{0, 0};
    }
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (!closeTo(frame.pixel(x, y), expected.pixel(x, y))) {
                return std::pair{x, y};
            }
        }
    }
    return std::nullopt;
}

inline std::filesystem::path testOutputDirectory() {
    const char *directory = std::getenv("TEST_OUTPUT_DIR");
    return directory != nullptr && directory[0] != '\0' ? directory : ::testing::TempDir();
}

// Writes frame to the test output as name and compares it with the reference of that name in
// referenceDirectory.
inline ::testing::AssertionResult matchesReference(const platform::RgbaImage &frame,
                                                   const std::filesystem::path &referenceDirectory,
                                                   const std::string &name) {
    const std::filesystem::path written = testOutputDirectory() / name;
    if (platform::Outcome<void> saved = platform::PngFile::write(written.string(), frame); !saved) {
        return ::testing::AssertionFailure() << "the frame was not written: " << saved.error();
    }
    platform::Outcome<platform::RgbaImage> reference =
        platform::PngFile::read((referenceDirectory / name).string());
    if (!reference) {
        return ::testing::AssertionFailure()
               << reference.error() << "; the frame is in " << written.string();
    }
    const platform::RgbaImage &expected = reference.value();
    if (expected.width() != frame.width() || expected.height() != frame.height()) {
        return ::testing::AssertionFailure()
               << "the frame is " << frame.width() << "x" << frame.height() << ", the reference "
               << expected.width() << "x" << expected.height() << "; see " << written.string();
    }
    if (const std::optional<std::pair<int, int>> differing = firstDifference(frame, expected)) {
        const auto [x, y] = *differing;
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is "
               << ::testing::PrintToString(frame.pixel(x, y)) << ", the reference has "
               << ::testing::PrintToString(expected.pixel(x, y)) << "; see " << written.string();
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
