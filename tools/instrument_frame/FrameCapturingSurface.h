// A window's surface that can keep the frame it is about to present: a native window's back
// buffer holds the composited frame only until it is swapped, so the frame is read just before
// that. Everything else goes to the surface it wraps.
#pragma once

#include "platform/gl/GLSurface.h"

#include <functional>
#include <memory>
#include <utility>

class FrameCapturingSurface : public platform::GLSurface {
public:
    // Called with the composited frame before it is presented.
    using Capture = std::function<void(platform::GLSurface &)>;

    explicit FrameCapturingSurface(std::unique_ptr<platform::GLSurface> surface)
        : _surface(std::move(surface)) {}

    // The next presented frame goes to `capture` first.
    void captureNextFrame(Capture capture) { _capture = std::move(capture); }

    platform::Outcome<void> makeCurrent() override { return _surface->makeCurrent(); }
    const platform::FramebufferObjectFunctions &framebufferFunctions() const override {
        return _surface->framebufferFunctions();
    }
    bool hasExtension(const std::string &name) const override {
        return _surface->hasExtension(name);
    }
    std::uint32_t sdlWindowId() const override { return _surface->sdlWindowId(); }
    bool presentWaitsForRefresh() const override { return _surface->presentWaitsForRefresh(); }
    double displayRefreshRate() const override { return _surface->displayRefreshRate(); }
    int pixelWidth() const override { return _surface->pixelWidth(); }
    int pixelHeight() const override { return _surface->pixelHeight(); }
    platform::Outcome<void> resize(int pixelWidth, int pixelHeight) override {
        return _surface->resize(pixelWidth, pixelHeight);
    }
    void bind() override { _surface->bind(); }
    platform::Outcome<void> present() override {
        if (_capture) {
            std::exchange(_capture, nullptr)(*_surface);
        }
        return _surface->present();
    }
    platform::Outcome<platform::RgbaImage> readPixels() override { return _surface->readPixels(); }

private:
    std::unique_ptr<platform::GLSurface> _surface;
    Capture _capture;
};
