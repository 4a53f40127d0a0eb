// A window's surface without a visible window: a framebuffer object of the window's pixel size
// on a context of SDL's offscreen video driver. Frames are read back, not shown, so presenting
// waits for nothing and the run loop paces the frames.
#pragma once

#include "platform/gl/FramebufferTarget.h"
#include "platform/gl/GLSurface.h"
#include "platform/gl/HeadlessGLContext.h"

#include <memory>

namespace platform {

class OffscreenGLSurface final : public GLSurface {
public:
    static Outcome<std::unique_ptr<OffscreenGLSurface>> open(int pixelWidth, int pixelHeight);
    ~OffscreenGLSurface() override;

    Outcome<void> makeCurrent() override;
    const FramebufferObjectFunctions &framebufferFunctions() const override;
    bool hasExtension(const std::string &name) const override;
    std::uint32_t sdlWindowId() const override;
    int pixelWidth() const override { return _target->width(); }
    int pixelHeight() const override { return _target->height(); }
    Outcome<void> resize(int pixelWidth, int pixelHeight) override;
    void bind() override;
    Outcome<void> present() override;
    Outcome<RgbaImage> readPixels() override;

private:
    explicit OffscreenGLSurface(std::unique_ptr<HeadlessGLContext> context);

    std::unique_ptr<HeadlessGLContext> _context;
    std::unique_ptr<FramebufferTarget> _target;
};

} // namespace platform
