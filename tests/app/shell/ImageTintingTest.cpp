// Tinted pictures: the colour covers each pixel as far as the pixel covers, its alpha stays, and
// a half-transparent colour lets half of the pixel's own colour through; the named picture comes
// from the main bundle at the screen's scale.
#include "app/shell/ImageTinting.h"

#include "tests/support/ShellTestBundle.h"

#include <gtest/gtest.h>

#include <string>

using platform::RgbaImage;
using platform::ui::Colour;
using platform::ui::Image;

namespace {

using Pixel = RgbaImage::Pixel;

TEST(ImageTintingTest, TheColourCoversThePixelsAsFarAsTheyCoverAndAlphaStays) {
    // Opaque red, half-transparent green, transparent (premultiplied).
    RgbaImage pixels(3, 1);
    pixels.setPixel(0, 0, {255, 0, 0, 255});
    pixels.setPixel(1, 0, {0, 128, 0, 128});
    const Image image(pixels, 2);
    const struct {
        const char *name;
        Colour colour;
        Pixel opaque, half, transparent;
    } cases[] = {
        {"opaque blue", {0, 0, 1, 1}, {0, 0, 255, 255}, {0, 0, 128, 128}, {}},
        // 255 x 0.5 = 127.5 of the blue, and half of the red left: both round up.
        {"half blue", {0, 0, 1, 0.5f}, {128, 0, 128, 255}, {0, 64, 64, 128}, {}},
        {"opaque orange", {1, 0.5f, 0.25f, 1}, {255, 128, 64, 255}, {128, 64, 32, 128}, {}},
        {"invisible", {0, 0, 1, 0}, {255, 0, 0, 255}, {0, 128, 0, 128}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Image tinted = ImageTinting::tinted(image, c.colour);
        EXPECT_EQ(tinted.scale(), 2);
        ASSERT_EQ(tinted.pixels().width(), 3);
        EXPECT_EQ(tinted.pixels().pixel(0, 0), c.opaque);
        EXPECT_EQ(tinted.pixels().pixel(1, 0), c.half);
        EXPECT_EQ(tinted.pixels().pixel(2, 0), c.transparent);
    }
    // The picture tinted is left as it was.
    EXPECT_EQ(image.pixels(), pixels);
}

TEST(ImageTintingTest, TheNamedPictureComesFromTheMainBundleAtTheScreensScale) {
    testsupport::useShellTestBundle();
    const auto plain = ImageTinting::as_tintedImageNamed("dot", {0, 0, 1, 1}, 1);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scale(), 1);
    ASSERT_EQ(plain->pixels().width(), 2);
    EXPECT_EQ(plain->pixels().pixel(0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(plain->pixels().pixel(1, 0), (Pixel{0, 0, 128, 128}));
    const auto sharp = ImageTinting::as_tintedImageNamed("dot", {1, 0, 0, 1}, 2);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->scale(), 2);
    EXPECT_EQ(sharp->pixels().pixel(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_FALSE(ImageTinting::as_tintedImageNamed("missing", {1, 0, 0, 1}, 1));
}

} // namespace
