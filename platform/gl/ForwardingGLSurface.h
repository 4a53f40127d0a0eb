// A surface that hands every call to the surface it wraps: the base of surfaces that change
// one thing about another one (keep the frame before presenting it, present otherwise) and
// leave the rest as it is.
#pragma once

#include "platform/gl/GLSurface.h"

#include <memory>
#include <utility>

namespace platform {

class ForwardingGLSurface : public GLSurface {
public:
    explicit ForwardingGLSurface(std::unique_ptr<GLSurface> surface)
        : _surface(std::move(surface)) {}

    Outcome<void> makeCurrent() override { return _surface->makeCurrent(); }
    const FramebufferObjectFunctions &framebufferFunctions() const override {
        return _surface->framebufferFunctions();
    }
    bool hasExtension(const std::string &name) const override {
        return _surface->hasExtension(name);
    }
    std::uint32_t sdlWindowId() const override { return _surface->sdlWindowId(); }
    double displayRefreshRate() const override { return _surface->displayRefreshRate(); }
    int pixelWidth() const override { return _surface->pixelWidth(); }
    int pixelHeight() const override { return _surface->pixelHeight(); }
    Outcome<void> resize(int pixelWidth, int pixelHeight) override {
        return _surface->resize(pixelWidth, pixelHeight);
    }
    std::optional<SurfaceSize> roomOnDisplay() override { return _surface->roomOnDisplay(); }
    void keepOnDisplay() override { _surface->keepOnDisplay(); }
    void setMinimumSize(int pixelWidth, int pixelHeight) override {
        _surface->setMinimumSize(pixelWidth, pixelHeight);
    }
    void bind() override { _surface->bind(); }
    Outcome<void> present() override { return _surface->present(); }
    Outcome<RgbaImage> readPixels() override { return _surface->readPixels(); }

protected:
    GLSurface &wrapped() const { return *_surface; }

private:
    std::unique_ptr<GLSurface> _surface;
};

} // namespace platform
