// The renderer's frame level drawn headless with OpenGL ES 1.1: a window with viewports (nested,
// relative sizes, a transparent background) compared with its reference picture and probed at
// the places the numbers give; animations stepped to each drawn frame's moment before it is drawn,
// and only for drawn frames; the version probe.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/framework/MClock.h"
#include "vorlund/framework/opengl/GLColorAnimationController.h"
#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/GLIndices.h"
#include "vorlund/framework/opengl/GLProxyComponent.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"

#include "tests/support/DrawingFixture.h"
#include "tests/support/ScopedFrozenClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;
using platform::RgbaImage;

namespace {

using testsupport::pixelOf;

class OpenGLDeviceDrawingTest : public testsupport::DrawingFixture {};

TEST_F(OpenGLDeviceDrawingTest, ViewportsAreClearedWhereTheirNumbersPlaceThem) {
    constexpr uint32_t red = 0xc03020ff, green = 0x30c040ff, yellow = 0xe0c020ff;
    const Reference outer = scene.addViewport(window, 10, 10, 60, 40, red);
    scene.addViewport(outer, 5, 5, 20, 10, green);          // window (15, 15), 20 x 10
    scene.addViewport(window, 80, 60, -90, 0, yellow);      // 70 wide, to the window's bottom
    scene.addViewport(window, 100, 10, 40, 30, 0xffffff00); // transparent: not cleared
    const RgbaImage frame = drawFrame();

    const std::string name = "viewports.png";
    struct Probe {
        const char *place;
        int x, y;
        uint32_t color;
    } const probes[] = {
        {"window", 2, 2, 0x203060ff},
        {"outer viewport", 12, 12, red},
        {"outer viewport's last pixel", 69, 49, red},
        {"right of the outer viewport", 70, 30, 0x203060ff},
        {"nested viewport", 15, 15, green},
        {"nested viewport's last pixel", 34, 24, green},
        {"below the nested viewport", 20, 25, red},
        {"relative viewport", 80, 119, yellow},
        {"relative viewport's last column", 149, 60, yellow},
        {"right of the relative viewport", 150, 60, 0x203060ff},
        {"transparent viewport", 110, 20, 0x203060ff},
    };
    for (const Probe &probe : probes) {
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(probe.x, probe.y),
                     testsupport::pixelOf(probe.color))
            << probe.place;
    }

    compareWithGolden(frame, name);
}

TEST_F(OpenGLDeviceDrawingTest, ComponentsBlendPremultipliedByTheirEffectiveAlpha) {
    const Reference viewport = scene.addViewport(window, 0, 0, 0, 0, 0);
    const Reference view = scene.add<GLView>(viewport).getReference();
    // Opaque red, drawn as arrays.
    addStrip(view, addQuad(0.1f, 0.1f, 0.4f, 0.4f), 0xff0000ff, 1);
    // Green as indexed triangles in a container of alpha 128; the indices stored in the other
    // byte order.
    const Reference halfVisible = scene
                                      .add<GLContainer>(view,
                                                        [](GLContainer &c) {
                                                            c.color = 0xffffff80;
                                                            c.order = 2;
                                                        })
                                      .getReference();
    scene.add<GLDrawElements>(halfVisible, [&](GLDrawElements &p) {
        p.vertices = addQuad(0.5f, 0.1f, 0.9f, 0.4f);
        p.indices = scene.addData<GLIndices>(
            std::vector<uint16_t>{0x0000, 0x0100, 0x0200, 0x0200, 0x0100, 0x0300}, false);
        p.primitiveType = 4;
        p.count = 6;
        p.color = 0x00ff00ff;
    });
    // Red with alpha 128: its own alpha counts twice, (128/255)^2.
    addStrip(view, addQuad(0.1f, 0.6f, 0.4f, 0.9f), 0xff000080, 3);
    // Hidden: an opaque primitive in a container of alpha 0, one that asks for more vertices
    // than its data hold, and two proxies that point at each other.
    const Reference hidden = scene
                                 .add<GLContainer>(view,
                                                   [](GLContainer &c) {
                                                       c.color = 0xffffff00;
                                                       c.order = 4;
                                                   })
                                 .getReference();
    const Reference hiddenQuad = addQuad(0.5f, 0.6f, 0.9f, 0.9f);
    addStrip(hidden, hiddenQuad, 0xffffffff, 0);
    addStrip(view, hiddenQuad, 0xffffffff, 5, 1);
    const Reference loopStart = scene.add<GLProxyComponent>(view).getReference();
    const Reference loopEnd =
        scene.add<GLProxyComponent>(view, [&](GLProxyComponent &p) { p.proxy = loopStart; })
            .getReference();
    scene.change<GLProxyComponent>(loopStart, [&](GLProxyComponent &p) { p.proxy = loopEnd; });

    const RgbaImage frame = compareWithGolden(drawFrame(), "components.png");
    const double half = 128.0 / 255.0, quarter = half * half;
    auto over = [](double source, double alpha, double destination) {
        return uint8_t(source * alpha + destination * (1.0 - alpha) + 0.5);
    };
    struct Probe {
        const char *place;
        int x, y;
        RgbaImage::Pixel expected;
    } const probes[] = {
        {"opaque red", 40, 30, {255, 0, 0, 255}},
        {"green at half",
         112,
         30,
         {over(0, half, 32), over(255, half, 48), over(0, half, 96), 255}},
        {"red at a quarter",
         40,
         90,
         {over(255, quarter, 32), over(0, quarter, 48), over(0, quarter, 96), 255}},
        {"hidden", 112, 90, {32, 48, 96, 255}},
    };
    for (const Probe &probe : probes) {
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(probe.x, probe.y), probe.expected)
            << probe.place;
    }
}

// A red square fading in over one second from t = 100: each frame shows the fade where it stands
// at the frame's own time, the first one included (a step after drawing would leave every frame a
// frame behind: the first one without the square).
TEST_F(OpenGLDeviceDrawingTest, AFrameShowsTheAnimationsAtItsOwnMoment) {
    testsupport::ScopedFrozenClock clock(100.5);
    const Reference square = addStrip(addPixelView(), addQuad(20, 20, 60, 60), 0xff000000, 1);
    const MSimpleSharedPointer<GLColorAnimationController> fade(new GLColorAnimationController);
    fade->setTarget(square);
    fade->setTargetColor(0xff0000ff);
    fade->start(MDateTime{100, 0}, 1.0f);
    device.addAnimationController(window, fade);

    // The colour's own alpha counts twice (premultiplied colour in a blend by source alpha).
    auto over = [](double source, double alpha, double destination) {
        return uint8_t(source * alpha * alpha + destination * (1.0 - alpha * alpha) + 0.5);
    };
    const double halfWay = 127.0 / 255.0; // the channel moved half way, truncated
    const struct {
        double time;
        RgbaImage::Pixel square;
    } frames[] = {
        {100.5, {over(255, halfWay, 32), over(0, halfWay, 48), over(0, halfWay, 96), 255}},
        {102.0, {255, 0, 0, 255}},
    };
    for (const auto &frame : frames) {
        SCOPED_TRACE(frame.time);
        MClock::set(frame.time);
        const RgbaImage picture = drawFrame();
        EXPECT_PRED2(testsupport::closeTo, picture.pixel(40, 40), frame.square);
        EXPECT_PRED2(testsupport::closeTo, picture.pixel(70, 40), pixelOf(windowColor));
    }
}

TEST_F(OpenGLDeviceDrawingTest, AnimationsStepWithDrawnFramesOnly) {
    const MSimpleSharedPointer<testsupport::CountingController> controller(
        new testsupport::CountingController);
    device.addAnimationController(window, controller);
    drawFrame();
    EXPECT_EQ(controller->steps, 1);
    scene.change<GLWindow>(window, [](GLWindow &w) { w.width = 0; });
    drawFrame();
    EXPECT_EQ(controller->steps, 1) << "a window without size draws nothing and steps nothing";
    EXPECT_TRUE(device.getCapabilities().capabilitiesProbed);
}

TEST(OpenGLDeviceProbeTest, MipmapGenerationFollowsTheApiVersionNotTheDriverVersion) {
    struct Case {
        const char *version;
        bool generates;
    } const cases[] = {
        {"OpenGL ES-CM 1.1 Mesa 23.1.0", true},
        {"OpenGL ES-CM 1.0 Mesa 22.3.6", false},
        {"OpenGL ES-CL 1.1", true},
        {"OpenGL ES-CM 1.0", false},
        {"OpenGL ES 3.2 Mesa 23.1.0", false}, // not a fixed-function context
        {"1.1", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(OpenGLDevice::versionGeneratesMipmaps(test.version), test.generates)
            << (test.version ? test.version : "(none)");
    }
}

} // namespace
