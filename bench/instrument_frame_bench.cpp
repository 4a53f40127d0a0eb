// The whole instrument drawn headless at 1280 x 800, as the magnetometer application builds it
// from the bundle's skins and fonts (two lit needles, the read-out, the hint, the head-up
// displays, the background), against the empty frame (clear only) of a window without
// viewports in the same run; the same frame with only the background, and without it, to show
// where the time goes; the whole frame again with every component blended, as frames were drawn
// before opaque textures were drawn with blending off (the same picture); and the time from an
// application's start, fonts and skins read, to its first drawn frame. Each frame ends with
// glFinish, as a presentation waits for it.
#include "app/instrument/ZelvoraApplication.h"
#include "bench/support/UprightSensors.h"
#include "platform/bundle/Bundle.h"
#include "platform/gl/FramebufferTarget.h"
#include "platform/gl/HeadlessGLContext.h"
#include "tests/support/ScopedOpenGLDevice.h"
#include "vorlund/framework/opengl/GLEnableState.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/metaobject/MCriterionTrue.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vorlund;
using namespace vorlund::opengl;

constexpr int width = 1280, height = 800;

// What every run shares: the bundle, an offscreen context with a 1280 x 800 target.
struct Drawing {
    Drawing() {
        platform::Bundle::setMainDirectory(VORLUND_BUNDLES_DIR "/magnetometer");
        auto opened =
            platform::HeadlessGLContext::open(platform::HeadlessGLContext::VideoDriver::offscreen);
        if (opened) {
            context = std::move(opened).value();
            auto made = platform::FramebufferTarget::create(*context, width, height);
            if (made) {
                target = std::move(made).value();
            }
        }
    }
    std::unique_ptr<platform::HeadlessGLContext> context;
    std::unique_ptr<platform::FramebufferTarget> target;
};

Drawing &drawing() {
    static Drawing shared;
    return shared;
}

Reference addWindow(testsupport::ScopedOpenGLDevice &gl) {
    return gl
        .add<GLWindow>(gl.contextReference(),
                       [](GLWindow &w) {
                           w.width = width;
                           w.height = height;
                           w.xppi = 163;
                           w.yppi = 163;
                       })
        .getReference();
}

void drawFrame(OpenGLDevice &device, OpenGLDeviceContextMetaData &metaData,
               const Reference &window) {
    const auto node = device.getStoreStruct()->getNode(window);
    MThreadMutexLock lock(node->mutex);
    device.drawWindow(device.getContext(), metaData, *node->object, node, 0, 0);
    glFinish();
}

void startDrawing(Drawing &target, OpenGLDeviceContextMetaData &metaData) {
    metaData.glExtensions = GLExtensionFunctions::load(platform::HeadlessGLContext::procAddress);
    target.target->bind();
    metaData.viewFramebuffer = target.target->framebuffer();
    resetCachedState();
}

// What a frame holds of the application's three viewports; allBlended: everything, with no
// texture taken as opaque.
enum class Layers { none, all, backgroundOnly, withoutBackground, allBlended };

// Takes the viewports out that the frame is not to draw: the widgets go with theirs, and the
// application stays while its window does.
void keepOnly(testsupport::ScopedOpenGLDevice &gl, const Reference &window, Layers layers) {
    constexpr int32_t backgroundDepth = -10000;
    const MetaObjectList viewports = gl.store().query(window, GLViewport::vocabulary.type, true,
                                                      MCriterionTrue(), 0, -1, MStringCRef());
    for (const auto &object : *viewports) {
        const bool background = static_cast<const GLViewport &>(*object).z == backgroundDepth;
        // A nested viewport may have gone with its parent already.
        if (background != (layers == Layers::backgroundOnly) &&
            gl.store().get(object->getReference())) {
            gl.store().remove(object->getReference());
        }
    }
}

void frames(benchmark::State &state, Layers layers) {
    Drawing &target = drawing();
    if (!target.target) {
        state.SkipWithError("no offscreen OpenGL ES context");
        return;
    }
    benchsupport::UprightSensors sensors;
    testsupport::ScopedOpenGLDevice gl;
    const Reference window = addWindow(gl);
    const MSimpleSharedPointer<MApplicationContext> context(new IPhoneApplicationContext);
    if (layers != Layers::none) {
        (new ZelvoraApplication(context, window))->start();
        sensors.feed();
        if (layers != Layers::all && layers != Layers::allBlended) {
            keepOnly(gl, window, layers);
        }
    }
    OpenGLDeviceContextMetaData metaData;
    startDrawing(target, metaData);
    drawFrame(gl.device(), metaData, window); // textures uploaded once
    if (layers == Layers::allBlended) {
        metaData.opaqueTextures = {};
    }
    for (auto _ : state) {
        drawFrame(gl.device(), metaData, window);
    }
    gl.store().remove(window);
}

void BM_EmptyFrame(benchmark::State &state) {
    frames(state, Layers::none);
}
void BM_InstrumentFrame(benchmark::State &state) {
    frames(state, Layers::all);
}
void BM_InstrumentFrameAllBlended(benchmark::State &state) {
    frames(state, Layers::allBlended);
}
void BM_BackgroundOnlyFrame(benchmark::State &state) {
    frames(state, Layers::backgroundOnly);
}
void BM_InstrumentWithoutBackgroundFrame(benchmark::State &state) {
    frames(state, Layers::withoutBackground);
}

// A fresh OpenGL store each time, so that the fonts and the skins are read again.
void BM_StartToFirstFrame(benchmark::State &state) {
    Drawing &target = drawing();
    if (!target.target) {
        state.SkipWithError("no offscreen OpenGL ES context");
        return;
    }
    benchsupport::UprightSensors sensors;
    const MSimpleSharedPointer<MApplicationContext> context(new IPhoneApplicationContext);
    for (auto _ : state) {
        state.PauseTiming();
        {
            testsupport::ScopedOpenGLDevice gl;
            const Reference window = addWindow(gl);
            OpenGLDeviceContextMetaData metaData;
            startDrawing(target, metaData);
            state.ResumeTiming();
            (new ZelvoraApplication(context, window))->start();
            drawFrame(gl.device(), metaData, window);
            state.PauseTiming();
            gl.store().remove(window);
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InstrumentFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InstrumentFrameAllBlended)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BackgroundOnlyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InstrumentWithoutBackgroundFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
