// A fixture for renderer tests: headless frames (HeadlessWindowFrames) of a drawing store with
// one window, an enabled device over it, and helpers that add the usual scene objects.
#pragma once

#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "tests/support/HeadlessWindowFrames.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/SceneDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A context whose bundle holds the images a test gives it, in RGBA; it counts the loads.
class ImageApplicationContext : public RecordingApplicationContext {
public:
    struct Image {
        int32_t width;
        int32_t height;
        std::vector<uint8_t> rgba;
    };
    // Every call counts, found or not. A name not in images gives an empty result and leaves width
    // and height as the caller had them. The two trailing floats are not used.
    vorlund::MBytesCRef loadImage(int32_t, const vorlund::MStringCRef &name, int32_t &width,
                                  int32_t &height, float, float) override {
        ++loads;
        const auto found = images.find(name.text());
        if (found == images.end()) {
            return {};
        }
        width = found->second.width;
        height = found->second.height;
        return vorlund::MBytesCRef(reinterpret_cast<const char *>(found->second.rgba.data()),
                                   found->second.rgba.size());
    }
    // Keyed by the name's wide text, so a test's key must match what name.text() gives exactly.
    std::map<std::wstring, Image> images;
    int loads = 0;
};

class DrawingFixture : public ::testing::Test {
protected:
    // The frames and the window share this size, so a pixel view of 160 by 120 units puts one unit
    // on each pixel.
    static constexpr int width = 160;
    static constexpr int height = 120;
    static constexpr uint32_t windowColor = 0x203060ff;

    // The context is opened once for the whole suite and closed after its last test.
    // frames.prepare in SetUp needs it open.
    static void SetUpTestSuite() { HeadlessWindowFrames::openContext(); }
    static void TearDownTestSuite() { HeadlessWindowFrames::closeContext(); }
    void SetUp() override {
        // If prepare fails fatally, SetUp returns here, before the window is added, and window
        // keeps its default value.
        ASSERT_NO_FATAL_FAILURE(frames.prepare(width, height));
        window = scene
                     .add<vorlund::opengl::GLWindow>(scene.contextReference,
                                                     [](vorlund::opengl::GLWindow &w) {
                                                         w.width = width;
                                                         w.height = height;
                                                         w.backgroundColor = windowColor;
                                                     })
                     .getReference();
    }

    // A view over the whole window whose units are the window's pixels, y growing downward.
    vorlund::Reference addPixelView(int32_t order = 0) {
        const vorlund::Reference viewport = scene.addViewport(window, 0, 0, 0, 0, 0);
        return addPixelViewIn(viewport, width, height, order);
    }
    // Only right, bottom and order are set, and the view's other bounds keep what GLView starts
    // with. With w and h at 160 and 120, a unit is one pixel of the window, as addPixelView uses
    // it.
    vorlund::Reference addPixelViewIn(const vorlund::Reference &viewport, int32_t w, int32_t h,
                                      int32_t order = 0) {
        return scene
            .add<vorlund::opengl::GLView>(viewport,
                                          [&](vorlund::opengl::GLView &v) {
                                              v.right = static_cast<float>(w);
                                              v.bottom = static_cast<float>(h);
                                              v.order = order;
                                          })
            .getReference();
    }
    // Four corners of a rectangle, as a triangle strip.
    vorlund::Reference addQuad(float left, float top, float right, float bottom) {
        // x, y, z triples in the order top-left, top-right, bottom-left, bottom-right, so a strip
        // over them is two triangles filling the rectangle. For example, addQuad(10, 20, 30, 40)
        // gives (10,20), (30,20), (10,40), (30,40).
        return scene.addData<vorlund::opengl::GLVertices>(
            std::vector<float>{left, top, 0, right, top, 0, left, bottom, 0, right, bottom, 0});
    }
    // A triangle strip over four vertices from `first` on; `setUp` changes it further.
    template <class SetUp = void (*)(vorlund::opengl::GLDrawArrays &)>
    vorlund::Reference addStrip(
        const vorlund::Reference &parent, const vorlund::Reference &vertices, uint32_t color,
        int32_t order, int32_t first = 0, SetUp setUp = [](vorlund::opengl::GLDrawArrays &) {}) {
        return scene
            .add<vorlund::opengl::GLDrawArrays>(parent,
                                                [&](vorlund::opengl::GLDrawArrays &p) {
                                                    p.vertices = vertices;
                                                    p.primitiveType = 5;
                                                    p.first = first;
                                                    p.count = 4;
                                                    p.color = color;
                                                    p.order = order;
                                                    // setUp runs last, so it can override any field set
                                                    // above it.
                                                    setUp(p);
                                                })
            .getReference();
    }
    platform::RgbaImage compareWithGolden(const platform::RgbaImage &frame,
                                          const std::string &name) {
        // EXPECT_TRUE records a mismatch without stopping the test. The frame is returned either
        // way so the test can check it further.
        EXPECT_TRUE(matchesReference(frame, goldenFolder(), name));
        return frame;
    }
    static std::filesystem::path goldenFolder() {
        return std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/vorlund/framework/opengl/golden";
    }
    // One frame of the window, drawn with the given context (the device's by default).
    platform::RgbaImage
    drawFrame(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context = {}) {
        return frames.draw(device, window, context);
    }

    SceneStore scene;
    TestOpenGLDevice device;
    // Declared after scene and device, so it is built after them and destroyed before them.
    EnabledDevice enabled{device, scene};
    HeadlessWindowFrames frames;
    // Initialised from frames, which is declared before it. The reference stays valid as long as
    // the fixture does.
    vorlund::opengl::OpenGLDeviceContextMetaData &metaData = frames.metaData();
    // Set in SetUp to the window added under the scene's context, and the parent of addPixelView's
    // viewport.
    vorlund::Reference window;
};

} // namespace testsupport
