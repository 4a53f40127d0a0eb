// Compositing with fixed-function OpenGL ES 1.1: premultiplied colours, one quad per background
// and per layer, an orthographic projection in window points.
#include "platform/ui/Compositor.h"

#include "platform/gl/GLSurface.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Window.h"

#include <GLES/gl.h>

namespace platform::ui {
namespace {

class GLCanvas final : public Canvas {
public:
    void fillRect(const Rect &rect, const Colour &colour, float alpha) override {
        const float a = colour.alpha * alpha;
        glColor4f(colour.red * a, colour.green * a, colour.blue * a, a);
        drawQuad(rect, nullptr);
    }

    void drawTexture(const Rect &rect, unsigned int texture, float usedWidth, float usedHeight,
                     float alpha, bool opaque) override {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Colours come premultiplied, so the alpha scales all four channels. An opaque layer
        // takes its alpha from the view alone.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, opaque ? GL_REPLACE : GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, opaque ? GL_PRIMARY_COLOR : GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
        glColor4f(alpha, alpha, alpha, alpha);
        // The layer's rows run from the bottom up: its top row is at usedHeight.
        const GLfloat coordinates[] = {0, usedHeight, usedWidth, usedHeight, 0, 0, usedWidth, 0};
        drawQuad(rect, coordinates);
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
    }

private:
    // Corners top-left, top-right, bottom-left, bottom-right as one strip.
    static void drawQuad(const Rect &rect, const GLfloat *textureCoordinates) {
        const GLfloat left = static_cast<GLfloat>(rect.left());
        const GLfloat right = static_cast<GLfloat>(rect.right());
        const GLfloat top = static_cast<GLfloat>(rect.top());
        const GLfloat bottom = static_cast<GLfloat>(rect.bottom());
        const GLfloat corners[] = {left, top, right, top, left, bottom, right, bottom};
        glVertexPointer(2, GL_FLOAT, 0, corners);
        if (textureCoordinates != nullptr) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, textureCoordinates);
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (textureCoordinates != nullptr) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
};

void drawTree(View &view, Canvas &canvas, float inheritedAlpha) {
    const float alpha = inheritedAlpha * view.alpha();
    if (view.isHidden() || alpha <= 0) {
        return;
    }
    view.draw(canvas, view.frameInWindow(), alpha);
    for (const std::shared_ptr<View> &subview : view.subviews()) {
        drawTree(*subview, canvas, alpha);
    }
}

// Everything the views' own drawing may have changed is set again for every frame.
void prepareState(const Window &window) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glShadeModel(GL_FLAT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, static_cast<GLfloat>(window.size().width),
             static_cast<GLfloat>(window.size().height), 0, -1, 1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

} // namespace

void Compositor::composite(Window &window, GLSurface &surface) {
    if (Outcome<void> current = surface.makeCurrent(); !current) {
        systemLog(LogLevel::error, "a window frame was not drawn: %s", current.error().c_str());
        return;
    }
    surface.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    prepareState(window);
    GLCanvas canvas;
    drawTree(*window.rootView(), canvas, 1);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_BLEND);
}

} // namespace platform::ui
