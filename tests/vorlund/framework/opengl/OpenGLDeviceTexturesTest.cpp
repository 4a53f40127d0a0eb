// Textures drawn headless: from bytes and from bundle images, padded to powers of two with the
// coordinates of every primitive scaled to match, one- and two-byte formats with rows of any
// length, moved coordinates, generated textures drawn into and refreshed; compared with the
// reference picture and probed texel by texel. Broken textures from a file count as absent.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/framework/opengl/GLColors.h"
#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLGenTexture.h"
#include "vorlund/framework/opengl/GLTexCoords.h"
#include "vorlund/framework/opengl/GLTexture.h"

#include "tests/support/DrawingFixture.h"

#include <GLES/gl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;
using platform::RgbaImage;
using testsupport::pixelOf;

namespace {

constexpr uint32_t white = 0xffffffff;

class OpenGLDeviceTexturesTest : public testsupport::DrawingFixture {
protected:
    // The whole texture over a strip's four corners, after `unused` pairs.
    Reference addCorners(int unused = 0) {
        // The filler value 9 lies far outside the 0..1 range of the corners, and only the eight
        // values after the 2 * unused filler floats are meant to be read, by a strip whose first
        // vertex is `unused`.
        std::vector<float> pairs(2 * unused, 9.0f);
        // Corner order is top-left, top-right, bottom-left, bottom-right, the same order as the
        // vertices of the eight-vertex array in the first test, so texel row 0 lands at the top of
        // the quad.
        for (float value : {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) {
            pairs.push_back(value);
        }
        return scene.addData<GLTexCoords>(pairs);
    }
    // Each call adds a coordinate object of its own, so two quads that show one texture never
    // share coordinates; the scaled-coordinates test relies on that.
    Reference addTexturedQuad(const Reference &view, const Reference &texture, float left,
                              float top, float right, float bottom, uint32_t color = white) {
        const Reference coordinates = addCorners();
        return addStrip(view, addQuad(left, top, right, bottom), color, 0, 0, [&](GLDrawArrays &p) {
            p.texture = texture;
            p.texCoords = coordinates;
        });
    }
    // A generated texture of 32 x 32 pixels: blue, with a red top-left quarter.
    Reference addGenTexture(int32_t refresh, Reference &redQuad) {
        const Reference texture = scene
                                      .add<GLGenTexture>(scene.contextReference,
                                                         [&](GLGenTexture &t) {
                                                             t.width = 32;
                                                             t.height = 32;
                                                             // Filter 0 maps to GL_NEAREST (see the filter test),
                                                             // so the edge of the red quarter is not mixed with
                                                             // blue and the probes see pure colours.
                                                             t.minFilter = 0;
                                                             t.magFilter = 0;
                                                             t.refresh = refresh;
                                                         })
                                      .getReference();
        // The viewport's parent is the texture itself, so what its view draws goes into the
        // texture; 0x0000ffff is the opaque blue that the rest of the texture is cleared to.
        const Reference viewport = scene.addViewport(texture, 0, 0, 0, 0, 0x0000ffff);
        const Reference view = scene.add<GLView>(viewport).getReference();
        // Half of each side in the view's coordinates gives the top-left quarter of the 32 x 32
        // texture, which is 16 x 16 texels.
        redQuad = addStrip(view, addQuad(0.0f, 0.0f, 0.5f, 0.5f), 0xff0000ff, 0);
        return texture;
    }
    // Reads the bytes back as floats; integer division drops a trailing partial float, so 32 bytes
    // give 8 values.
    std::vector<float> floatsOf(const Reference &data) {
        const MBytesCRef bytes = scene.get<GLTexCoords>(data).data;
        std::vector<float> values(bytes->size() / sizeof(float));
        std::memcpy(values.data(), bytes->data(), values.size() * sizeof(float));
        return values;
    }
    // closeTo leaves room for rounding in GL's blending, and `when` tells frames apart in a
    // failure message; every caller here passes an empty string.
    void expectPixels(const RgbaImage &frame, const char *when) {
        for (const Probe &probe : probes) {
            EXPECT_PRED2(testsupport::closeTo, frame.pixel(probe.x, probe.y), probe.expected)
                << probe.place << " " << when;
        }
    }
    // One expected pixel: `place` names it in the failure message, x and y are frame pixels, and
    // `expected` is RGBA.
    struct Probe {
        std::string place;
        int x, y;
        RgbaImage::Pixel expected;
    };
    std::vector<Probe> probes;
};

// RGBA at 8 bits a channel, 3 columns by 2 rows, row by row; the first 16 bytes are four opaque
// texels (red, green, blue, white), which later tests reuse, and the last texel is all zero.
const std::vector<uint8_t> sixTexels = {
    255, 0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255, // red, green, blue
    255, 255, 255, 255, 0, 0,   0, 255, 0, 0, 0,   0,   // white, black, transparent
};

TEST_F(OpenGLDeviceTexturesTest, TexturesShowTheirTexelsWhereTheirCoordinatesPutThem) {
    const Reference view = addPixelView();
    // 3 x 2 texels from bytes over 60 x 40 pixels: 20 pixels a texel.
    addTexturedQuad(view, scene.addTexture(0, 3, 2, sixTexels), 10, 10, 70, 50);
    // 2 x 2 texels of a bundle image, whose size and bytes the texture object then keeps.
    const auto context = MSimpleSharedPointer<testsupport::ImageApplicationContext>(
        new testsupport::ImageApplicationContext);
    // The 2 x 2 bundle image holds (255,128,0), (0,128,255), (128,0,128) and (255,255,0), all
    // opaque; its first and last texels are probed at 95,15 and 125,45, 20 pixels a texel on its
    // 40 x 40 quad.
    context->images[L"tiles.png"] = {
        2, 2, {255, 128, 0, 255, 0, 128, 255, 255, 128, 0, 128, 255, 255, 255, 0, 255}};
    // Only the url is set, so width, height and data must come from the load, and the checks after
    // the frame read them back.
    const Reference tiles = scene
                                .add<GLTexture>(scene.contextReference,
                                                [](GLTexture &t) {
                                                    t.url = L"tiles.png";
                                                    t.minFilter = 0;
                                                    t.magFilter = 0;
                                                })
                                .getReference();
    addTexturedQuad(view, tiles, 90, 10, 130, 50);
    // A 3 x 3 luminance-alpha checkerboard (premultiplied: luminance = alpha): rows of 6
    // bytes, not padded to 8; the colour shows where the alpha is.
    const uint8_t on = 255, off = 0;
    // Two bytes a texel give rows of 6 bytes starting at 0, 6 and 12; GL's default unpack
    // alignment of 4 would expect the second row at byte 8, so the probes of rows 1 and 2 catch a
    // misread. Each texel covers 10 x 10 pixels, so x = 15, 25 and 35 hit columns 0, 1 and 2, and
    // the yellow colour times luminance 255 shows as yellow.
    addTexturedQuad(view,
                    scene.addTexture(1, 3, 3,
                                     {on, on, off, off, on, on, off, off, on, on, off, off, on, on,
                                      off, off, on, on}),
                    10, 60, 40, 90, 0xffff00ff);
    // The right column of the tiles, the coordinates moved by ttx and scaled by tsx, drawn from
    // the second four vertices of its arrays.
    const Reference eight = scene.addData<GLVertices>(std::vector<float>{
        0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 50, 60, 0, 90, 60, 0, 50, 100, 0, 90, 100, 0});
    // With the strip starting at vertex 4, texture coordinates are also read from pair 4 on, past
    // the eight fillers, to the corners.
    const Reference afterFour = addCorners(4);
    // Vertices 4 to 7 span 50..90 by 60..100; the probes fit s' = 0.5 * s + 0.5: x = 55 is s =
    // 0.125, giving 0.5625, the right column, whose top texel is (0,128,255) and bottom texel
    // (255,255,0).
    addStrip(view, eight, white, 0, 4, [&](GLDrawArrays &p) {
        p.texture = tiles;
        p.texCoords = afterFour;
        p.ttx = 0.5f;
        p.tsx = 0.5f;
    });
    // A generated texture, drawn into before it is shown. GL keeps the rows of a texture bottom
    // up, so what the texture's view draws at its top shows at the quad's bottom.
    Reference redQuad;
    // Red went to the texture view's top-left quarter, and because rows are bottom up it appears
    // in the bottom-left of the 110..150 by 60..100 quad, so 115,95 probes red and 145,65 probes
    // blue.
    addTexturedQuad(view, addGenTexture(0, redQuad), 110, 60, 150, 100);

    // Passing the context is what lets the device find tiles.png among the bundle images.
    const RgbaImage frame = compareWithGolden(drawFrame(context), "textures.png");
    // A transparent texel leaves the window colour, because all-zero premultiplied RGBA adds
    // nothing when blended.
    const RgbaImage::Pixel background = pixelOf(windowColor);
    probes = {
        {"red texel", 20, 20, {255, 0, 0, 255}},
        {"green texel", 40, 20, {0, 255, 0, 255}},
        {"blue texel, the last column", 60, 20, {0, 0, 255, 255}},
        {"white texel", 20, 40, {255, 255, 255, 255}},
        {"black texel", 40, 40, {0, 0, 0, 255}},
        {"transparent texel", 60, 40, background},
        {"image's first texel", 95, 15, {255, 128, 0, 255}},
        {"image's last texel", 125, 45, {255, 255, 0, 255}},
        {"alpha 255 in the first row", 15, 65, {255, 255, 0, 255}},
        {"alpha 0 in the first row", 25, 65, background},
        {"alpha 0 in the second row", 15, 75, background},
        {"alpha 255 in the second row", 25, 75, {255, 255, 0, 255}},
        {"alpha 255 in the last row", 35, 85, {255, 255, 0, 255}},
        {"moved coordinates, top", 55, 65, {0, 128, 255, 255}},
        {"moved coordinates, bottom", 85, 95, {255, 255, 0, 255}},
        {"generated, drawn red", 115, 95, {255, 0, 0, 255}},
        {"generated, cleared blue", 145, 65, {0, 0, 255, 255}},
    };
    expectPixels(frame, "");

    const GLTexture loaded = scene.get<GLTexture>(tiles);
    EXPECT_EQ(loaded.width, 2);
    EXPECT_EQ(loaded.height, 2);
    // 16 bytes is 2 x 2 texels at 4 bytes each, the image's own bytes kept on the texture object.
    EXPECT_EQ(loaded.data->size(), 16u);
    EXPECT_EQ(context->loads, 1);
    // A second frame with the same context checks that the load counter does not grow.
    drawFrame(context);
    EXPECT_EQ(context->loads, 1) << "an image is loaded once";
}

// Blending is switched off only where it cannot change a pixel: a texture without a transparent
// texel, at full alpha, with the premultiplied blend function and no colours per vertex. Each
// case is the only component drawn, so GL's blend switch after the frame is its own.
TEST_F(OpenGLDeviceTexturesTest, OnlyOpaqueTexturesAtFullAlphaAreDrawnWithoutBlending) {
    // Four texels: no padding to a power of two, whatever GL takes.
    const std::vector<uint8_t> opaqueTexels(sixTexels.begin(), sixTexels.begin() + 16);
    // Dropping the last four bytes leaves 20 bytes, five opaque texels, whose width 5 is not a
    // power of two.
    const std::vector<uint8_t> fiveOpaqueTexels(sixTexels.begin(), sixTexels.end() - 4);
    std::vector<uint8_t> lastTransparent = opaqueTexels;
    // The fourth texel's alpha drops from 255 to 254, which alone must turn blending on.
    lastTransparent.back() = 254;
    // Pairs of luminance and alpha; every alpha is 255, and the following vector differs only in
    // its second texel's alpha of 128.
    const std::vector<uint8_t> opaqueLuminanceAlpha = {0, 255, 90, 255, 255, 255, 30, 255};
    const std::vector<uint8_t> halfLuminanceAlpha = {0, 255, 90, 128, 255, 255, 30, 255};
    const auto context = MSimpleSharedPointer<testsupport::ImageApplicationContext>(
        new testsupport::ImageApplicationContext);
    context->images[L"opaque.png"] = {4, 1, opaqueTexels};
    // Padding is transparent: where GL needs it, five texels are no longer opaque.
    const bool fivePadded =
        OpenGLDevice::glTextureSize(5, 1, GLTexture(), device.getCapabilities()).width != 5;
    constexpr uint32_t halfWhite = 0xffffff80;
    const Reference view = addPixelView();
    // Sixteen floats are four vertices of RGBA at 1.0, so the colours change nothing but their
    // presence.
    const Reference white4 = scene.addData<GLColors>(std::vector<float>(16, 1.0f));
    const struct Case {
        const char *what;
        std::function<Reference()> add; // the component, under the view
        // The expected state of GL_BLEND after the frame.
        bool blending;
    } cases[] = {
        {"opaque texels",
         [&] {
             return addTexturedQuad(view, scene.addTexture(0, 4, 1, opaqueTexels), 0, 0, 40, 10);
         },
         false},
        {"opaque bundle image",
         [&] {
             const Reference image =
                 scene
                     .add<GLTexture>(scene.contextReference,
                                     [](GLTexture &t) { t.url = L"opaque.png"; })
                     .getReference();
             return addTexturedQuad(view, image, 0, 0, 40, 10);
         },
         false},
        {"five opaque texels, padded or not",
         [&] {
             return addTexturedQuad(view, scene.addTexture(0, 5, 1, fiveOpaqueTexels), 0, 0, 50,
                                    10);
         },
         fivePadded},
        {"luminance, which has no alpha",
         [&] {
             // Format 2 takes one byte a texel here (4 bytes for 4 texels), and with no alpha
             // channel the texture counts as opaque.
             return addTexturedQuad(view, scene.addTexture(2, 4, 1, {0, 90, 255, 30}), 0, 0, 40,
                                    10);
         },
         false},
        {"opaque luminance and alpha",
         [&] {
             return addTexturedQuad(view, scene.addTexture(1, 4, 1, opaqueLuminanceAlpha), 0, 0, 40,
                                    10);
         },
         false},
        {"one texel at alpha 254",
         [&] {
             return addTexturedQuad(view, scene.addTexture(0, 4, 1, lastTransparent), 0, 0, 40, 10);
         },
         true},
        {"a half-transparent luminance texel",
         [&] {
             return addTexturedQuad(view, scene.addTexture(1, 4, 1, halfLuminanceAlpha), 0, 0, 40,
                                    10);
         },
         true},
        {"opaque texels, the component at alpha 254",
         [&] {
             return addTexturedQuad(view, scene.addTexture(0, 4, 1, opaqueTexels), 0, 0, 40, 10,
                                    0xfffffffe);
         },
         true},
        {"opaque texels in a half-transparent container",
         [&] {
             // The textured quad itself is opaque and at full alpha; only the container's alpha of
             // 0x80 calls for blending, and the container is returned so the loop removes it.
             const Reference container =
                 scene.add<GLContainer>(view, [](GLContainer &c) { c.color = halfWhite; })
                     .getReference();
             addTexturedQuad(container, scene.addTexture(0, 4, 1, opaqueTexels), 0, 0, 40, 10);
             return container;
         },
         true},
        {"opaque texels, the blend function that keeps the destination",
         [&] {
             const Reference quad =
                 addTexturedQuad(view, scene.addTexture(0, 4, 1, opaqueTexels), 0, 0, 40, 10);
             // Blend function 1 is the only change from the first case, so it alone must turn
             // blending back on.
             scene.change<GLDrawArrays>(quad, [](GLDrawArrays &p) { p.blendFunc = 1; });
             return quad;
         },
         true},
        {"opaque texels with colours per vertex",
         [&] {
             const Reference quad =
                 addTexturedQuad(view, scene.addTexture(0, 4, 1, opaqueTexels), 0, 0, 40, 10);
             scene.change<GLDrawArrays>(quad, [&](GLDrawArrays &p) { p.colors = white4; });
             return quad;
         },
         true},
        {"no texture", [&] { return addStrip(view, addQuad(0, 0, 50, 10), white, 0); }, true},
    };
    // Each case is added, drawn, checked and removed before the next, so no earlier component sets
    // the blend state being read.
    for (const Case &test : cases) {
        const Reference component = test.add();
        drawFrame(context);
        // glIsEnabled reads the state left after the frame, that is, the setting for the last
        // component drawn.
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, test.blending) << test.what;
        scene.store->remove(component);
    }
}

// Whatever follows an opaque component is blended as before, and the opaque one shows exactly
// its texels: the same picture as with blending on everywhere.
TEST_F(OpenGLDeviceTexturesTest, ComponentsAfterAnOpaqueOneAreBlendedAgain) {
    const Reference view = addPixelView();
    const std::vector<uint8_t> opaqueTexels(sixTexels.begin(), sixTexels.begin() + 16);
    // Red, green, blue and white texels, then a half-transparent red quad over the last two
    // and the window beside them.
    addTexturedQuad(view, scene.addTexture(0, 4, 1, opaqueTexels), 10, 10, 90, 50);
    // The half-red quad spans 50..150, covering the blue and white texels and then the window out
    // to 150; it is drawn after the opaque quad.
    addStrip(view, addQuad(50, 10, 150, 50), 0xff000080, 1);
    const RgbaImage frame = drawFrame();
    const RgbaImage::Pixel background = pixelOf(windowColor);
    // Worked example over blue: alpha = (128/255)^2 ≈ 0.252, so red = 255 * 0.252 + 0.5 ≈ 64.7,
    // which truncates to 64, and blue = 255 * 0.748 + 0.5 ≈ 191.2, which truncates to 191, giving
    // (64, 0, 191, 255).
    auto halfRedOver = [](RgbaImage::Pixel under) {
        // A component's own alpha counts twice: red at alpha (128/255)^2 premultiplied, plus
        // what is under it weighed by the rest.
        constexpr double alpha = (128.0 / 255.0) * (128.0 / 255.0);
        auto channel = [&](double source, std::uint8_t under) {
            // Adding 0.5 before the truncating cast rounds to the nearest value.
            return static_cast<std::uint8_t>(source * alpha * 255.0 + under * (1.0 - alpha) + 0.5);
        };
        // Alpha is written as 255 because every pixel under the quad is opaque.
        return RgbaImage::Pixel{channel(1.0, under.red), channel(0.0, under.green),
                                channel(0.0, under.blue), 255};
    };
    probes = {
        {"first texel, red", 15, 30, {255, 0, 0, 255}},
        {"second texel, green", 35, 30, {0, 255, 0, 255}},
        {"third texel, blue", 60, 30, halfRedOver({0, 0, 255, 255})},
        {"fourth texel, white", 80, 30, halfRedOver({255, 255, 255, 255})},
        {"the window", 130, 30, halfRedOver(background)},
    };
    expectPixels(frame, "");
}

// Without support each side goes up to the next power of two (100 to 128, 60 to 64), and sides
// below 2 become 1. Full support keeps any size; limited support keeps sizes only for clamped
// textures without mipmaps.
TEST(OpenGLDeviceTextureSizeTest, SidesArePaddedToPowersOfTwoUnlessTheImplementationTakesThem) {
    GLTexture plain;
    GLTexture repeating;
    // Wrap 1 maps to GL_REPEAT, as the filter test shows.
    repeating.wrapS = 1;
    GLTexture mipmapped;
    // Min filter 2 maps to GL_NEAREST_MIPMAP_NEAREST, a mipmap filter.
    mipmapped.minFilter = 2;
    OpenGLDevice::Capabilities none, full, limited;
    full.npotTexturesSupported = true;
    limited.limitedNpotTexturesSupported = true;
    struct Case {
        const char *what;
        // The cases hold references to the locals above, so they must not outlive them.
        const GLTexture &texture;
        const OpenGLDevice::Capabilities &capabilities;
        // The sizes are 64-bit so that 0x7fffffff can pad to 2^31, which no 32-bit signed value
        // can hold.
        int64_t width, height, paddedWidth, paddedHeight;
    } const cases[] = {
        {"no support", plain, none, 100, 60, 128, 64},
        {"powers of two already", plain, none, 64, 1, 64, 1},
        {"below 2", plain, none, 0, -3, 1, 1},
        {"full support", repeating, full, 100, 60, 100, 60},
        {"limited support, clamped and linear", plain, limited, 100, 60, 100, 60},
        {"limited support, repeating", repeating, limited, 100, 60, 128, 64},
        {"limited support, mipmaps", mipmapped, limited, 100, 60, 128, 64},
        {"no overflow", plain, none, 0x7fffffff, 3, int64_t{1} << 31, 4},
    };
    for (const Case &test : cases) {
        const OpenGLDevice::TextureSize size =
            OpenGLDevice::glTextureSize(test.width, test.height, test.texture, test.capabilities);
        EXPECT_EQ(size.width, test.paddedWidth) << test.what;
        EXPECT_EQ(size.height, test.paddedHeight) << test.what;
    }
}

TEST_F(OpenGLDeviceTexturesTest, EveryPrimitiveOfAPaddedTextureGetsScaledCoordinates) {
    const Reference view = addPixelView();
    // A 3 x 2 texture, padded to 4 x 2 where GL needs powers of two.
    const Reference texture = scene.addTexture(0, 3, 2, sixTexels);
    const Reference first = addTexturedQuad(view, texture, 10, 10, 70, 50);
    // This first frame uploads the texture, so the second quad meets a texture that is already
    // uploaded.
    drawFrame();
    // A primitive that shows the texture after its upload has coordinates of its own.
    const Reference second = addTexturedQuad(view, texture, 90, 10, 150, 50);
    const RgbaImage frame = drawFrame();

    // The scaled coordinates belong to the render state; the skin's objects stay as they were.
    for (const Reference &primitive : {first, second}) {
        const GLDrawArrays stored = scene.get<GLDrawArrays>(primitive);
        // The stored coordinates still read the plain corners; scaling must not write back into
        // the scene.
        EXPECT_EQ(floatsOf(stored.texCoords), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
        const OpenGLDevice::TextureSize size = OpenGLDevice::glTextureSize(
            3, 2, scene.get<GLTexture>(texture), device.getCapabilities());
        // Scaled copies are keyed by the coordinates' Reference, and there is none when no padding
        // happened.
        const auto *scaled = metaData.scaledTexCoords.findValue(stored.texCoords);
        if (size == OpenGLDevice::TextureSize{3, 2}) {
            EXPECT_EQ(scaled, nullptr);
            continue;
        }
        ASSERT_NE(scaled, nullptr);
        std::vector<float> corners(8);
        ASSERT_EQ(scaled->bytes->size(), corners.size() * sizeof(float));
        std::memcpy(corners.data(), scaled->bytes->data(), scaled->bytes->size());
        // Pair 3 is the (1, 1) corner; with padding to 4 x 2 it becomes 3 / 4 = 0.75 and 2 / 2 =
        // 1, so the padded column is never sampled.
        EXPECT_FLOAT_EQ(corners[6], 3.0f / static_cast<float>(size.width));
        EXPECT_FLOAT_EQ(corners[7], 2.0f / static_cast<float>(size.height));
    }
    // Each quad is 60 pixels wide for 3 columns, so its first column starts at the left edge and
    // its last ends 20 pixels from the right: 60 and 140 fall in the blue column, 100 in the red
    // one.
    probes = {{"first quad's last column", 60, 20, {0, 0, 255, 255}},
              {"second quad's last column", 140, 20, {0, 0, 255, 255}},
              {"second quad's first column", 100, 20, {255, 0, 0, 255}}};
    expectPixels(frame, "");
}

TEST_F(OpenGLDeviceTexturesTest, ATextureThatCannotBeMadeLeavesItsPrimitiveUntextured) {
    struct Case {
        const char *what;
        // A captureless lambda converts to this function pointer.
        void (*setUp)(GLTexture &);
    } const cases[] = {
        {"bytes shorter than width x height",
         [](GLTexture &t) {
             // Three bytes cannot cover 2 x 2 texels at one byte or more each.
             t.data = MBytesCRef("\xff\xff\xff", 3);
             t.width = 2;
             t.height = 2;
             t.pixelFormat = 3;
         }},
        {"no width",
         [](GLTexture &t) {
             t.data = MBytesCRef("\xff\xff\xff\xff", 4);
             t.width = 0;
             t.height = 4;
             t.pixelFormat = 3;
         }},
        {"negative size",
         [](GLTexture &t) {
             t.data = MBytesCRef("\xff\xff\xff\xff", 4);
             t.width = -2;
             t.height = -2;
             t.pixelFormat = 3;
         }},
        {"an image the bundle lacks", [](GLTexture &t) { t.url = L"missing.png"; }},
        {"wider than GL takes",
         [](GLTexture &t) {
             const std::vector<char> wide(1 << 17, char(0xff));
             t.data = MBytesCRef(wide.data(), wide.size());
             t.width = 1 << 17;
             t.height = 1;
             t.pixelFormat = 3;
         }},
    };
    // Opaque light green; seeing exactly this colour at the quad's centre means it was drawn
    // without any texture.
    constexpr uint32_t plain = 0x80ff80ff;
    const Reference view = addPixelView();
    for (const Case &test : cases) {
        const Reference texture =
            scene.add<GLTexture>(scene.contextReference, test.setUp).getReference();
        const Reference quad = addTexturedQuad(view, texture, 10, 10, 70, 50, plain);
        const RgbaImage frame = drawFrame();
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(40, 30), pixelOf(plain)) << test.what;
        // No GL texture name is recorded for a texture that could not be made.
        EXPECT_EQ(metaData.textureRef2Id.findValue(texture), nullptr) << test.what;
        // Only the quad is removed, so each case's texture stays in the store while the next case
        // runs.
        scene.store->remove(quad);
    }
    // A texture Reference that names vertices.
    const Reference vertices = addQuad(0, 0, 1, 1);
    // A Reference to a vertex object, not to a texture, must likewise leave the quad untextured.
    addTexturedQuad(view, vertices, 10, 10, 70, 50, plain);
    EXPECT_PRED2(testsupport::closeTo, drawFrame().pixel(40, 30), pixelOf(plain));
}

TEST_F(OpenGLDeviceTexturesTest, ADeletedTextureIsUploadedAgainUnderItsName) {
    const Reference view = addPixelView();
    const Reference texture = scene.addTexture(0, 3, 2, sixTexels);
    addTexturedQuad(view, texture, 10, 10, 70, 50);
    drawFrame();
    const unsigned int name = metaData.textureRef2Id[texture];
    // The GL texture is deleted without the device being told, as a lost context would do.
    glDeleteTextures(1, &name);
    const RgbaImage frame = drawFrame();
    // The device notices the missing name, uploads the texture again under the same name, and
    // shows its red first texel at 20,20.
    EXPECT_EQ(metaData.textureRef2Id[texture], name);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_PRED2(testsupport::closeTo, frame.pixel(20, 20), RgbaImage::Pixel({255, 0, 0, 255}));
}

TEST_F(OpenGLDeviceTexturesTest, GeneratedTexturesAreDrawnIntoWhenARefreshIsDue) {
    const Reference view = addPixelView();
    Reference onceQuad, everyFrameQuad;
    // Refresh 0 means drawn into once; the quad on the right uses refresh 1, every frame.
    const Reference once = addGenTexture(0, onceQuad);
    addTexturedQuad(view, once, 10, 10, 50, 50);
    addTexturedQuad(view, addGenTexture(1, everyFrameQuad), 90, 10, 130, 50);
    const RgbaImage::Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255};
    // The red quarter shows at the bottom left of each quad (rows are bottom up).
    auto shown = [](const RgbaImage &frame, int left) { return frame.pixel(left + 5, 45); };

    // On the first frame both textures are drawn into, so both start red.
    EXPECT_PRED2(testsupport::closeTo, shown(drawFrame(), 10), red);
    for (const Reference &quad : {onceQuad, everyFrameQuad}) {
        // Recolouring the quads inside the textures shows which ones are drawn into again.
        scene.change<GLDrawArrays>(quad, [](GLDrawArrays &p) { p.color = 0x00ff00ff; });
    }
    RgbaImage frame = drawFrame();
    EXPECT_PRED2(testsupport::closeTo, shown(frame, 10), red) << "refresh 0 stays as drawn";
    EXPECT_PRED2(testsupport::closeTo, shown(frame, 90), green) << "refresh 1, every frame";

    // What the device's refreshGenTexture does in each view: one more drawing.
    metaData.genTextureRef2RefreshState[once] = 1;
    EXPECT_PRED2(testsupport::closeTo, shown(drawFrame(), 10), green);
    EXPECT_EQ(metaData.genTextureRef2RefreshState[once], 0);
    scene.change<GLDrawArrays>(onceQuad, [](GLDrawArrays &p) { p.color = 0xff0000ff; });
    EXPECT_PRED2(testsupport::closeTo, shown(drawFrame(), 10), green);
}

TEST_F(OpenGLDeviceTexturesTest, AGeneratedTextureShownInsideItselfIsNotDrawnIntoAgain) {
    const Reference view = addPixelView();
    Reference redQuad;
    const Reference texture = addGenTexture(1, redQuad);
    // The texture's own inner quad shows the texture itself; the device must not draw into it
    // while drawing it.
    scene.change<GLDrawArrays>(redQuad, [&](GLDrawArrays &p) {
        p.texture = texture;
        p.texCoords = addCorners();
    });
    addTexturedQuad(view, texture, 10, 10, 50, 50);
    // Two frames check that refresh 1 keeps giving the same result.
    for (int frame = 0; frame < 2; ++frame) {
        // The inner quad is drawn untextured: red.
        EXPECT_PRED2(testsupport::closeTo, drawFrame().pixel(15, 45),
                     RgbaImage::Pixel({255, 0, 0, 255}));
    }
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // A depth of 1 is the empty modelview stack, so every matrix pushed while drawing into the
    // texture was popped again.
    EXPECT_EQ(depth, 1);
}

TEST_F(OpenGLDeviceTexturesTest, FilterAndWrapAttributesMapToGLParameters) {
    struct Case {
        int32_t minFilter, magFilter, wrapS, wrapT;
        GLint glMinFilter, glMagFilter, glWrapS, glWrapT;
    } const cases[] = {
        {0, 0, 1, 1, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT},
        {1, 7, 0, 2, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {6, 1, -1, 1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {-1, 0, 0, 0, GL_LINEAR, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        // Mipmap filters, which this OpenGL ES 1.1 generates mipmaps for.
        {2, 0, 0, 0, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {3, 0, 0, 0, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {4, 0, 0, 0, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {5, 0, 0, 0, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    // Capabilities are known only after a frame has probed GL.
    drawFrame(); // the capability probe
    ASSERT_TRUE(device.getCapabilities().mipmapGenerationSupported);
    GLuint name = 0;
    // setTextureParameters acts on the texture bound here; each case overwrites all four
    // parameters and reads them back from the same binding.
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (const Case &test : cases) {
        GLTexture texture;
        texture.minFilter = test.minFilter;
        texture.magFilter = test.magFilter;
        texture.wrapS = test.wrapS;
        texture.wrapT = test.wrapT;
        device.setTextureParameters(texture);
        GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(minFilter, test.glMinFilter) << "minFilter " << test.minFilter;
        EXPECT_EQ(magFilter, test.glMagFilter) << "magFilter " << test.magFilter;
        EXPECT_EQ(wrapS, test.glWrapS) << "wrapS " << test.wrapS;
        EXPECT_EQ(wrapT, test.glWrapT) << "wrapT " << test.wrapT;
    }
    glDeleteTextures(1, &name);
}

} // namespace
