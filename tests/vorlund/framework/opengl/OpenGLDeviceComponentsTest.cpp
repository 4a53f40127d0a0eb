// Component drawing headless: nine-patch quads whose border keeps its size in texture pixels at
// any scale (compared with the reference picture and probed at the border's edges), and a
// component that fails, which ends its own view's drawing but not the frame.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/GLIndices.h"
#include "vorlund/framework/opengl/GLTexCoords.h"
#include "vorlund/framework/opengl/GLTexture.h"

#include "tests/support/DrawingFixture.h"

#include <GLES/gl.h>

#include <gtest/gtest.h>

#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;
using platform::RgbaImage;
using testsupport::pixelOf;

namespace {

// Opaque pure colours, compared through closeTo with pixels read from the drawn frame.
const RgbaImage::Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};

// All setup (scene, window, device metadata, drawFrame, the golden comparison) comes from
// DrawingFixture.
class OpenGLDeviceComponentsTest : public testsupport::DrawingFixture {};

TEST_F(OpenGLDeviceComponentsTest, NinePatchBordersKeepTheirSizeInTexturePixels) {
    // A 20 x 20 texture with a red border of 8 texels around green: not a power of two, so the
    // GL texture may be padded.
    constexpr int side = 20, border = 8;
    // Row-major RGBA, 4 bytes per texel. A texel is red when it lies within 8 texels of any edge,
    // so only the 4 x 4 centre (x and y from 8 to 11) is green.
    std::vector<uint8_t> texels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool inside =
                x >= border && x < side - border && y >= border && y < side - border;
            texels.insert(texels.end(),
                          {uint8_t(inside ? 0 : 255), uint8_t(inside ? 255 : 0), 0, 255});
        }
    }
    const Reference texture = scene.addTexture(0, side, side, texels);
    // The grid's coordinates: the insets at the border, row by row.
    const float inset = float(border) / side;
    const std::vector<float> steps = {0, inset, 1 - inset, 1};
    // 16 (u, v) pairs with u running fastest, so the vertex at grid row r and column c has index r
    // * 4 + c.
    std::vector<float> pairs;
    for (float v : steps) {
        for (float u : steps) {
            pairs.insert(pairs.end(), {u, v});
        }
    }
    // Two triangles per cell of the 3 x 3 grid, 54 indices in all. For example, row 1, column 2
    // has corner 6 and gives (6, 7, 10) and (10, 7, 11).
    std::vector<uint16_t> triangles;
    for (uint16_t row = 0; row < 3; ++row) {
        for (uint16_t column = 0; column < 3; ++column) {
            const uint16_t corner = uint16_t(row * 4 + column);
            triangles.insert(triangles.end(),
                             {corner, uint16_t(corner + 1), uint16_t(corner + 4),
                              uint16_t(corner + 4), uint16_t(corner + 1), uint16_t(corner + 5)});
        }
    }
    const Reference coordinates = scene.addData<GLTexCoords>(pairs);
    const Reference indices = scene.addData<GLIndices>(triangles);
    // The device's own nine-patch vertices, named by an instance id under the GLVertices type
    // rather than by data added to the scene.
    const Reference ninePatch(GLVertices().getType(), OpenGLDevice::ninePatchVertices);

    const Reference view = addPixelView();
    struct Patch {
        float x, y, width, height;
        bool textured;
    } const patches[] = {
        {70, 60, 100, 60, true},
        {140, 30, 30, 40, true},
        // Without a texture there are no insets: nothing is drawn.
        {20, 105, 30, 20, false},
    };
    for (const Patch &patch : patches) {
        // Each patch is centred at (tx, ty) and scaled to sx by sy pixels. The first spans x from
        // 20 to 120 and y from 30 to 90.
        scene.add<GLDrawElements>(view, [&](GLDrawElements &p) {
            p.vertices = ninePatch;
            p.texture = patch.textured ? texture : Reference();
            p.texCoords = coordinates;
            p.indices = indices;
            p.count = int32_t(triangles.size());
            p.primitiveType = GL_TRIANGLES;
            p.tx = patch.x;
            p.ty = patch.y;
            p.sx = patch.width;
            p.sy = patch.height;
        });
    }
    const RgbaImage frame = compareWithGolden(drawFrame(), "ninepatch.png");

    for (const Patch &patch : patches) {
        // Pixel edges of the patch, truncated to int. For the second patch: left 125, top 10,
        // right 155, bottom 50.
        const int left = int(patch.x - patch.width / 2), top = int(patch.y - patch.height / 2);
        const int right = int(patch.x + patch.width / 2), bottom = int(patch.y + patch.height / 2);
        const int middleY = int(patch.y), middleX = int(patch.x);
        // The untextured patch draws nothing, so its centre still shows the window colour.
        if (!patch.textured) {
            EXPECT_PRED2(testsupport::closeTo, frame.pixel(middleX, middleY), pixelOf(windowColor))
                << "a nine-patch without texture";
            continue;
        }
        // Probes on each side of the border edges. If 8 texels stay 8 pixels, then for the first
        // patch (left 20) column 27 is red and column 28 green, and with right at 120 the column
        // at 112 is still red.
        struct Probe {
            const char *place;
            int x, y;
            RgbaImage::Pixel expected;
        } const probes[] = {
            {"left border's inner column", left + border - 1, middleY, red},
            {"right of the left border", left + border, middleY, green},
            {"right border's inner column", right - border, middleY, red},
            {"top border's inner row", middleX, top + border - 1, red},
            {"below the top border", middleX, top + border, green},
            {"bottom border's inner row", middleX, bottom - border, red},
            {"corner", left + 1, top + 1, red},
            {"centre", middleX, middleY, green},
        };
        for (const Probe &probe : probes) {
            EXPECT_PRED2(testsupport::closeTo, frame.pixel(probe.x, probe.y), probe.expected)
                << probe.place << " of the patch at " << patch.x << ", " << patch.y;
        }
    }
}

// Two views share one viewport. The first view draws red, then a container whose quad uses a
// texture of an unknown format, then green at order 2. The second view draws blue. Red and blue
// appear; the failing quad and the green one after it do not.
TEST_F(OpenGLDeviceComponentsTest, AFailingComponentEndsItsViewButNotTheFrame) {
    const Reference viewport = scene.addViewport(window, 0, 0, 0, 0, 0);
    const Reference failing = addPixelViewIn(viewport, width, height, 0);
    const Reference next = addPixelViewIn(viewport, width, height, 1);
    addStrip(failing, addQuad(10, 10, 50, 50), 0xff0000ff, 0);
    // An unknown pixel format, inside a moved container: its matrices come off again.
    const Reference container =
        scene.add<GLContainer>(failing, [](GLContainer &c) { c.order = 1, c.tx = 5; })
            .getReference();
    // A single white texel given a format value the device does not accept.
    const Reference badTexture = scene.addTexture(4, 1, 1, {255, 255, 255, 255});
    // Eight zeros: one (u, v) pair per quad corner.
    const Reference coordinates = scene.addData<GLTexCoords>(std::vector<float>(8, 0.0f));
    addStrip(container, addQuad(60, 10, 100, 50), 0xffffffff, 0, 0, [&](GLDrawArrays &p) {
        p.texture = badTexture;
        p.texCoords = coordinates;
    });
    addStrip(failing, addQuad(110, 10, 150, 50), 0x00ff00ff, 2);
    addStrip(next, addQuad(10, 60, 50, 100), 0x0000ffff, 0);

    // Two frames, to show the failure happens again each frame and blocks nothing outside its
    // view.
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
        const RgbaImage frame = drawFrame();
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(30, 30), red) << "before the failure";
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(85, 30), pixelOf(windowColor))
            << "the failing component";
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(130, 30), pixelOf(windowColor))
            << "after the failure, in the same view";
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(30, 80), blue) << "the next view";
        // No texture name is recorded for the texture that failed, so the next frame tries to load
        // it again.
        EXPECT_EQ(metaData.textureRef2Id.findValue(badTexture), nullptr)
            << "no name is recorded, so the next frame tries again";
        GLint depth = 0;
        // Depth 1 means the matrix pushed for the moved container was popped again after the
        // failure.
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
    }
}

} // namespace
