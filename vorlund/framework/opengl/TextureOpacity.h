// Whether a texture's pixels are all opaque. A primitive that shows only such a texture, at full
// alpha, can be drawn with blending off: the picture is the same (the blend would weigh what is
// underneath by zero), and GL no longer reads every covered pixel back to mix it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlund::opengl {

// Whether every alpha of pixelCount pixels in the pixel format (0 RGBA, 1 luminance and alpha,
// 2 luminance, 3 alpha) is 255; a luminance texture has no alpha and is opaque throughout.
// bytes holds at least pixelCount whole pixels. Stops at the first transparent pixel.
bool everyPixelOpaque(int32_t pixelFormat, const char *bytes, std::size_t pixelCount);

} // namespace vorlund::opengl
