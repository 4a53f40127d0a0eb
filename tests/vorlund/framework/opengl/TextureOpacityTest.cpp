// The opacity scan looks at blocks of bytes and then at the pixels left over: one transparent
// pixel must be found wherever it sits, in every format, and no colour byte may count as alpha.
#include "vorlund/framework/opengl/TextureOpacity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vorlund::opengl::everyPixelOpaque;

namespace {

TEST(TextureOpacityTest, OneTransparentPixelAnywhereMakesATextureTransparent) {
    const struct Format {
        int32_t pixelFormat;
        std::size_t bytesPerPixel;
    } formats[] = {{0, 4}, {1, 2}, {3, 1}};
    for (const Format &format : formats) {
        // Fewer pixels than a block, one block, and blocks with pixels left over.
        for (const std::size_t pixelCount :
             {std::size_t{1}, std::size_t{7}, 64 / format.bytesPerPixel, std::size_t{150}}) {
            const std::string what = "format " + std::to_string(format.pixelFormat) + ", " +
                                     std::to_string(pixelCount) + " pixels";
            // Colour bytes of zero beside every alpha of 255.
            std::vector<char> pixels(pixelCount * format.bytesPerPixel, 0);
            for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
                pixels[(pixel + 1) * format.bytesPerPixel - 1] = static_cast<char>(0xff);
            }
            EXPECT_TRUE(everyPixelOpaque(format.pixelFormat, pixels.data(), pixelCount)) << what;
            for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
                char &alpha = pixels[(pixel + 1) * format.bytesPerPixel - 1];
                alpha = static_cast<char>(0xfe);
                EXPECT_FALSE(everyPixelOpaque(format.pixelFormat, pixels.data(), pixelCount))
                    << what << ", pixel " << pixel << " transparent";
                alpha = static_cast<char>(0xff);
            }
        }
    }
}

TEST(TextureOpacityTest, LuminanceIsOpaqueAndUnknownFormatsAreNot) {
    const std::vector<char> zeros(16, 0);
    EXPECT_TRUE(everyPixelOpaque(2, zeros.data(), zeros.size()));
    const std::vector<char> ones(16, static_cast<char>(0xff));
    for (const int32_t unknown : {-1, 4}) {
        EXPECT_FALSE(everyPixelOpaque(unknown, ones.data(), 4)) << unknown;
    }
}

} // namespace
