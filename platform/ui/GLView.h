// A view whose content OpenGL draws: its layer is a texture of the window's context that the
// view's own framebuffer renders into, and presenting hands the texture to the window's
// compositor, which shows the last presented picture at the view's frame among the other views
// until the next one.
//
// The owner drives it the way a frame loop does: make the context current, create the
// framebuffer at the view's pixel size, bind it, draw, present; destroy it when the loop stops.
// The view destroys it itself when it leaves its window, whose context holds it.
#pragma once

#include "platform/Outcome.h"
#include "platform/gl/GLLayer.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform::ui {

class GLView : public View {
public:
    explicit GLView(const Rect &frame = {});
    ~GLView() override;

    // Fails when the view is in no window, or in one without a surface.
    Outcome<void> makeContextCurrent() const;
    // Makes the window's context current and replaces the framebuffer by one of the view's
    // pixel size (bounds times content scale, truncated, at least one pixel), with a 16-bit
    // depth buffer when asked. True when the framebuffer is complete; an incomplete one is
    // logged and kept. False, with nothing made, outside a window with a surface.
    bool createFramebuffer(bool withDepth);
    // Makes the window's context current and deletes the framebuffer.
    void destroyFramebuffer();
    bool hasFramebuffer() const { return _layer != nullptr; }
    int framebufferWidth() const { return _layer ? _layer->width() : 0; }
    int framebufferHeight() const { return _layer ? _layer->height() : 0; }
    // The framebuffer's GL name, for drawing that binds other targets and comes back; 0 when
    // there is none.
    unsigned int framebufferName() const { return _layer ? _layer->framebuffer() : 0; }
    void bindFramebuffer() const;
    // Shows what the framebuffer holds from the next composited frame on. Fails without a
    // framebuffer.
    Outcome<void> present();

    // An opaque layer covers what lies below it whatever its alpha channel holds.
    bool isLayerOpaque() const { return _layerOpaque; }
    void setLayerOpaque(bool opaque) { _layerOpaque = opaque; }

    // The background, then the last presented picture: stretched over the frame in
    // scaleToFill and redraw modes, centred at its own size (at the content scale) in centre
    // mode, as a resize shows before the next picture arrives, and at the top left otherwise.
    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;

protected:
    void willMoveToWindow(Window *window) override;

private:
    std::unique_ptr<GLLayer> _layer;
    bool _presented = false;
    bool _layerOpaque = true;
};

} // namespace platform::ui
