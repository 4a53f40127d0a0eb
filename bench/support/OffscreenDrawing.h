// An offscreen OpenGL ES context with a render target of a size, for the benchmarks that draw
// frames; a benchmark skips, saying why, where either cannot be had.
#pragma once

#include "platform/gl/FramebufferTarget.h"
#include "platform/gl/HeadlessGLContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <utility>

namespace benchsupport {

struct OffscreenDrawing {
    // The target goes before the context it was made in.
    std::unique_ptr<platform::HeadlessGLContext> context;
    std::unique_ptr<platform::FramebufferTarget> target;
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
