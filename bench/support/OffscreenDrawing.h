// An offscreen OpenGL ES context with a render target of a size, for the benchmarks that draw
// frames; a benchmark skips, saying why, where either cannot be had.
#pragma once

#include "platform/gl/FramebufferTarget.h"
#include "platform/gl/HeadlessGLContext.h"
#include "vorlund/framework/opengl/GLEnableState.h"
#include "vorlund/framework/opengl/GLExtensionFunctions.h"
#include "vorlund/framework/opengl/OpenGLDeviceContextMetaData.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <utility>

namespace benchsupport {

struct OffscreenDrawing {
    // The target goes before the context it was made in.
    std::unique_ptr<platform::HeadlessGLContext> context;
    std::unique_ptr<platform::FramebufferTarget> target;

    // Binds the target, forgets the state cached from earlier drawing and fills in what the
    // device needs to draw a window into the target.
    void startDrawing(vorlund::opengl::OpenGLDeviceContextMetaData &metaData) const {
        metaData.glExtensions =
            vorlund::opengl::GLExtensionFunctions::load(platform::HeadlessGLContext::procAddress);
        target->bind();
        metaData.viewFramebuffer = target->framebuffer();
        vorlund::opengl::resetCachedState();
    }
};

// The context and its target, or none when the state has been told to skip.
inline std::optional<OffscreenDrawing> openOffscreenDrawing(benchmark::State &state, int width,
                                                            int height) {
    auto opened =
        platform::HeadlessGLContext::open(platform::HeadlessGLContext::VideoDriver::offscreen);
    if (!opened) {
        state.SkipWithError("no offscreen OpenGL ES context");
        return std::nullopt;
    }
    OffscreenDrawing drawing{std::move(opened).value(), nullptr};
    auto target = platform::FramebufferTarget::create(*drawing.context, width, height);
    if (!target) {
        state.SkipWithError("no render target");
        return std::nullopt;
    }
    drawing.target = std::move(target).value();
    return drawing;
}

} // namespace benchsupport
