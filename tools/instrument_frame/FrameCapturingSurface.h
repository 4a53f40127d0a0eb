// A window's surface that can keep the frame it is about to present: a native window's back
// buffer holds the composited frame only until it is swapped, so the frame is read just before
// that. Everything else goes to the surface it wraps.
#pragma once

#include "platform/gl/ForwardingGLSurface.h"

#include <functional>
#include <memory>
#include <utility>

class FrameCapturingSurface : public platform::ForwardingGLSurface {
public:
    // Called with the composited frame before it is presented.
    using Capture = std::function<void(platform::GLSurface &)>;

    using ForwardingGLSurface::ForwardingGLSurface;

    // The next presented frame goes to `capture` first.
    void captureNextFrame(Capture capture) { _capture = std::move(capture); }

    platform::Outcome<void> present() override {
        if (_capture) {
            std::exchange(_capture, nullptr)(wrapped());
        }
        return ForwardingGLSurface::present();
    }

private:
    Capture _capture;
};
