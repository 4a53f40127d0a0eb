// The offscreen surface: one framebuffer target, made again at every resize.
#include "platform/gl/OffscreenGLSurface.h"

#include <GLES/gl.h>

namespace platform {

OffscreenGLSurface::OffscreenGLSurface(std::unique_ptr<HeadlessGLContext> context)
    : _context(std::move(context)) {}

OffscreenGLSurface::~OffscreenGLSurface() {
    // The target's GL objects go while their context is current.
    if (_context->makeCurrent()) {
        _target.reset();
    }
}

Outcome<std::unique_ptr<OffscreenGLSurface>> OffscreenGLSurface::open(int pixelWidth,
                                                                      int pixelHeight) {
    Outcome<std::unique_ptr<HeadlessGLContext>> context =
        HeadlessGLContext::open(HeadlessGLContext::VideoDriver::offscreen);
    if (!context) {
        return Failure{context.error()};
    }
    // The constructor leaves the target empty, and the resize below makes the first one; this is
    // why pixelWidth, pixelHeight, bind and readPixels can use the target of any surface that open
    // returns.
    std::unique_ptr<OffscreenGLSurface> surface(new OffscreenGLSurface(std::move(context).value()));
    if (Outcome<void> sized = surface->resize(pixelWidth, pixelHeight); !sized) {
        return Failure{sized.error()};
    }
    return surface;
}

Outcome<void> OffscreenGLSurface::makeCurrent() {
    return _context->makeCurrent();
}

const FramebufferObjectFunctions &OffscreenGLSurface::framebufferFunctions() const {
    return _context->framebufferFunctions();
}

bool OffscreenGLSurface::hasExtension(const std::string &name) const {
    return _context->hasExtension(name);
}

std::uint32_t OffscreenGLSurface::sdlWindowId() const {
    return _context->windowId();
}

Outcome<void> OffscreenGLSurface::resize(int pixelWidth, int pixelHeight) {
    // Asking for the size the target already has keeps that target. Asking for 800x600 twice makes
    // one framebuffer, and the context is not made current the second time.
    if (_target && _target->width() == pixelWidth && _target->height() == pixelHeight) {
        return {};
    }
    // The new target's GL objects are made on this context, so it is made current first.
    if (Outcome<void> current = _context->makeCurrent(); !current) {
        return current;
    }
    Outcome<std::unique_ptr<FramebufferTarget>> target =
        FramebufferTarget::create(*_context, pixelWidth, pixelHeight);
    if (!target) {
        return Failure{target.error()};
    }
    // The old target is dropped only after the new one exists, while the context is still current.
    // If the target cannot be made, the surface keeps its old size.
    _target = std::move(target).value();
    return {};
}

void OffscreenGLSurface::bind() {
    _target->bind();
}

Outcome<void> OffscreenGLSurface::present() {
    // Nothing is shown, so presenting only hands the queued commands to the driver.
    glFlush();
    return {};
}

Outcome<RgbaImage> OffscreenGLSurface::readPixels() {
    if (Outcome<void> current = _context->makeCurrent(); !current) {
        return Failure{current.error()};
    }
    return _target->readPixels();
}

} // namespace platform
