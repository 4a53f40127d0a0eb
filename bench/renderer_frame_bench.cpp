// Headless frames of a 1280 x 800 window drawn by the renderer: a typical instrument scene (200
// components in containers: plain, coloured and indexed quads, three textures of which one is
// padded, two texts) against an empty frame (clear only) in the same run. Each frame ends with
// glFinish, as a presentation waits for the picture. Reports the time per frame, the heap
// allocations per frame and the GL calls per frame (GLCallCounter.h).
#include "bench/support/AllocationCounter.h"
#include "bench/support/GLCallCounter.h"
#include "bench/support/OffscreenDrawing.h"
#include "tests/support/SceneDevice.h"
#include "tests/support/SceneStore.h"
#include "vorlund/framework/opengl/GLColors.h"
#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/GLIndices.h"
#include "vorlund/framework/opengl/GLTexCoords.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/GLTextBuffer.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace vorlund;
using namespace vorlund::opengl;

// Window size in pixels; the view below is given the same right and bottom, and the five container
// columns 240 apart starting at 40 fit inside the 1280 width.
constexpr int width = 1280, height = 800;
// Counts containers, primitives and the two texts together, so 198 come from the container loop
// and 2 from the texts.
constexpr int components = 200;

Reference addTexture(testsupport::SceneStore &scene, int32_t side, int32_t pixelFormat,
                     int32_t bytesPerPixel) {
    // The pixel buffer holds side * side * bytesPerPixel bytes, all set to 200: for side 100 and 2
    // bytes per pixel that is 20000 bytes. The side of 100 is the only one of the three that is
    // not a power of two.
    return scene.addTexture(pixelFormat, side, side,
                            std::vector<uint8_t>(size_t(side * side * bytesPerPixel), 200));
}

// A font of ten digit glyphs in a 64 x 8 luminance-alpha atlas.
Reference addFont(testsupport::SceneStore &scene) {
    // Each glyph is a 0.7 by 1 quad of four (x, y, z) vertices in strip order, listed in the same
    // order as the characters set below.
    std::vector<float> vertices, texCoords;
    for (int glyph = 0; glyph < 10; ++glyph) {
        vertices.insert(vertices.end(), {0, 0, 0, 0.7f, 0, 0, 0, 1, 0, 0.7f, 1, 0});
        // The atlas is cut into ten equal columns: glyph 3 spans u from 0.3 to 0.4.
        const float left = glyph / 10.0f, right = (glyph + 1) / 10.0f;
        texCoords.insert(texCoords.end(), {left, 0, right, 0, left, 1, right, 1});
    }
    const Reference glyphVertices = scene.addData<GLVertices>(vertices);
    const Reference glyphCoordinates = scene.addData<GLTexCoords>(texCoords);
    // The pixels are 64 * 8 * 2 = 1024 bytes, two per texel, all 255, which matches format 1 and 2
    // bytes per pixel as used for the 100-pixel texture.
    return scene.addTexture<GLTextBuffer>(1, 64, 8, std::vector<uint8_t>(64 * 8 * 2, 255),
                                          [&](GLTextBuffer &font) {
                                              font.characters = L"0123456789";
                                              font.vertices = glyphVertices;
                                              font.texCoords = glyphCoordinates;
                                          });
}

// 200 components: 20 containers of 9 components each (plain, coloured and textured quads,
// indexed quads), two texts.
void addInstrument(testsupport::SceneStore &scene, const Reference &view) {
    // A unit square in triangle-strip order (0,0), (1,0), (0,1), (1,1). Each primitive scales it
    // by sx and sy.
    const Reference quad =
        scene.addData<GLVertices>(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    const Reference corners =
        scene.addData<GLTexCoords>(std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1});
    // One RGBA colour per vertex of the quad, used only by item 6.
    const Reference colours =
        scene.addData<GLColors>(std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1});
    // Two triangles, 0-1-2 and 2-1-3, cover the same square as the strip.
    const Reference indices = scene.addData<GLIndices>(std::vector<uint16_t>{0, 1, 2, 2, 1, 3});
    const Reference textures[] = {addTexture(scene, 64, 0, 4), addTexture(scene, 100, 1, 2),
                                  addTexture(scene, 32, 3, 1)};
    const Reference font = addFont(scene);
    // Counts containers and primitives. The outer loop stops at 198, which gives 19 full groups of
    // a container plus 9 items, then a last group with a container and 7 items.
    int added = 0;
    for (int group = 0; added < components - 2; ++group) {
        const Reference container = scene
                                        .add<GLContainer>(view,
                                                          [&](GLContainer &c) {
                                                              // Five columns 240 apart and rows 180 apart: group 7
                                                              // lands at (520, 220). Groups 0 to 19 fill rows 0 to
                                                              // 3.
                                                              c.tx = float(40 + (group % 5) * 240);
                                                              c.ty = float(40 + (group / 5) * 180);
                                                              c.order = group;
                                                          })
                                        .getReference();
        ++added;
        // The inner loop also checks the limit, so the last group stops short of 9 items.
        for (int item = 0; item < 9 && added < components - 2; ++item, ++added) {
            auto place = [&](GLPrimitive &p) {
                p.vertices = quad;
                // A 3 x 3 grid on a 70 by 50 pitch. With 60 by 40 quads this leaves a 10-unit gap
                // on each side.
                p.tx = float((item % 3) * 70);
                p.ty = float((item / 3) * 50);
                p.sx = 60;
                p.sy = 40;
                p.order = item;
                p.color = item % 2 ? 0xff8040ff : 0x40a0ffc0;
                // Items 1, 4 and 7 are textured, cycling through the three textures by group. Item
                // 6 takes per-vertex colours. The rest use only the flat colour.
                if (item % 3 == 1) {
                    p.texture = textures[(group + item) % 3];
                    p.texCoords = corners;
                } else if (item == 6) {
                    p.colors = colours;
                }
            };
            // Items 3 and 7 are drawn through the index list. Item 7 is therefore both indexed and
            // textured.
            if (item % 4 == 3) {
                scene.add<GLDrawElements>(container, [&](GLDrawElements &p) {
                    place(p);
                    p.indices = indices;
                    p.count = 6;
                    p.primitiveType = GL_TRIANGLES;
                });
            } else {
                scene.add<GLDrawArrays>(container, [&](GLDrawArrays &p) {
                    place(p);
                    p.count = 4;
                    p.primitiveType = GL_TRIANGLE_STRIP;
                });
            }
        }
    }
    for (const wchar_t *reading : {L"47.3", L"1234\n567"}) {
        scene.add<GLText>(view, [&](GLText &t) {
            t.textBuffer = font;
            t.text = reading;
            t.tx = 640;
            // The first reading goes at y 700. The two-line reading starts with '1' and goes at
            // 760.
            t.ty = reading[0] == L'4' ? 700.0f : 760.0f;
            t.sx = 40;
            t.sy = 40;
            // Order 1000 lies above every container order (0 to 19).
            t.order = 1000;
        });
    }
}

void frames(benchmark::State &state, bool instrument) {
    const std::optional<benchsupport::OffscreenDrawing> drawing =
        benchsupport::openOffscreenDrawing(state, width, height);
    // If no offscreen drawing can be opened, the function returns before the state loop runs.
    if (!drawing) {
        return;
    }
    testsupport::SceneStore scene;
    testsupport::TestOpenGLDevice device;
    // It is declared after the store and the device, so it is destroyed before them.
    const testsupport::EnabledDevice enabled(device, scene);
    const Reference window = scene
                                 .add<GLWindow>(scene.contextReference,
                                                [](GLWindow &w) {
                                                    w.width = width;
                                                    w.height = height;
                                                })
                                 .getReference();
    // Without this branch the window has no viewport or view, so a frame is only the clear.
    if (instrument) {
        const Reference viewport = scene.add<GLViewport>(window).getReference();
        const Reference view = scene
                                   .add<GLView>(viewport,
                                                [](GLView &v) {
                                                    v.right = width;
                                                    v.bottom = height;
                                                })
                                   .getReference();
        addInstrument(scene, view);
    }
    OpenGLDeviceContextMetaData metaData;
    drawing->startDrawing(metaData);
    // The window's node is looked up once. Each frame locks its mutex while the device draws it.
    const auto node = device.getStoreStruct()->getNode(window);
    auto draw = [&] {
        MThreadMutexLock lock(node->mutex);
        device.drawWindow(device.getContext(), metaData, *node->object, node, 0, 0);
        // glFinish blocks until the GPU is done, so each timed frame includes the GPU's work and
        // not just the queuing of commands.
        glFinish();
    };
    // This first frame runs before the counters exist, so its one-time work stays out of the
    // per-frame figures.
    draw(); // textures are uploaded, padded coordinates made, data bytes cached once
    const benchsupport::GLCallCount calls(state);
    const benchsupport::AllocationCount allocations(state);
    for (auto _ : state) {
        draw();
    }
}

void BM_EmptyFrame(benchmark::State &state) {
    frames(state, false);
}
void BM_InstrumentFrame(benchmark::State &state) {
    frames(state, true);
}

// Wall-clock time is used because the process's CPU time would miss the wait inside glFinish.
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InstrumentFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
