// The GL view's layer life cycle and its place in the composited frame.
#include "platform/ui/GLView.h"

#include "platform/log/SystemLog.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform::ui {

GLView::GLView(const Rect &frame) : View(frame) {}

// A view that outlives its window lost its layer when it left.
GLView::~GLView() {
    // When no window can make a context current, destroyFramebuffer abandons the layer before
    // dropping it.
    destroyFramebuffer();
}

Outcome<void> GLView::makeContextCurrent() const {
    Window *const host = window();
    if (host == nullptr || host->surface() == nullptr) {
        return Failure{"the OpenGL view is in no window with a surface"};
    }
    return host->surface()->makeCurrent();
}

bool GLView::createFramebuffer(bool withDepth) {
    // The old layer goes first, so a failure below leaves the view with no framebuffer rather than
    // the old one.
    destroyFramebuffer();
    if (Outcome<void> current = makeContextCurrent(); !current) {
        systemLog(LogLevel::error, "an OpenGL view has no framebuffer: %s",
                  current.error().c_str());
        return false;
    }
    Window *const host = window();
    // Bounds of 100.6 points at scale 2 give 201 pixels (201.2 truncated); empty bounds still give
    // 1.
    const int width = std::max(1, static_cast<int>(bounds().size.width * contentScaleFactor()));
    const int height = std::max(1, static_cast<int>(bounds().size.height * contentScaleFactor()));
    Outcome<std::unique_ptr<GLLayer>> layer =
        GLLayer::create(*host->surface(), width, height, withDepth);
    if (!layer) {
        systemLog(LogLevel::error, "an OpenGL view has no framebuffer: %s", layer.error().c_str());
        return false;
    }
    _layer = std::move(layer).value();
    // A new layer has nothing presented yet, so draw shows only the background until present is
    // called.
    _presented = false;
    // An incomplete layer stays in _layer; only the result tells the caller.
    return _layer->isComplete();
}

void GLView::destroyFramebuffer() {
    if (_layer) {
        if (Outcome<void> current = makeContextCurrent(); !current) {
            systemLog(LogLevel::warning, "an OpenGL view's layer was left behind: %s",
                      current.error().c_str());
            _layer->abandon();
        }
    }
    _layer.reset();
    _presented = false;
    // The redraw request makes the next composited frame stop showing the old picture.
    setNeedsDisplay();
}

void GLView::bindFramebuffer() const {
    if (_layer) {
        _layer->bind();
    }
}

Outcome<void> GLView::present() {
    if (!_layer) {
        return Failure{"the OpenGL view has no framebuffer to present"};
    }
    _presented = true;
    // Presenting only flags the layer; the compositor reads the texture at the next composited
    // frame.
    setNeedsDisplay();
    return {};
}

void GLView::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    if (!_layer || !_presented) {
        return;
    }
    Rect place = frameInWindow;
    const ContentMode mode = contentMode();
    if (mode != ContentMode::scaleToFill && mode != ContentMode::redraw) {
        // With a layer of 200 by 100 pixels at scale 2 in a 150 by 80 frame, centre mode places
        // 100 by 50 points at an offset of (25, 15).
        place.size = {_layer->width() / contentScaleFactor(),
                      _layer->height() / contentScaleFactor()};
        if (mode == ContentMode::centre) {
            place.origin.x += (frameInWindow.size.width - place.size.width) / 2;
            place.origin.y += (frameInWindow.size.height - place.size.height) / 2;
        }
    }
    canvas.drawTexture(place, _layer->texture(), _layer->usedWidth(), _layer->usedHeight(), alpha,
                       _layerOpaque);
}

void GLView::willMoveToWindow(Window *window) {
    (void)window;
    // The layer lives in the old window's context, so it is destroyed while the view is still
    // there, whichever window comes next.
    destroyFramebuffer();
}

} // namespace platform::ui
