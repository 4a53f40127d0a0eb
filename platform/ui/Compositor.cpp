// Compositing through one ImGui draw list per window, drawn by the OpenGL ES 1.1 back end:
// premultiplied colours, a quad per background and per layer, text from the window's fonts.
#include "platform/ui/Compositor.h"

#include "platform/gl/GLSurface.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/ImGuiCanvas.h"
#include "platform/ui/ImGuiRenderer.h"
#include "platform/ui/Window.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace platform::ui {
namespace {

// What the draw list holds: the view being drawn, and how its vertices are placed and clipped.
struct DrawState {
    ImDrawList &list;
    Canvas &canvas;
    float alpha;
    Point superOrigin;   // the window point of the superview's bounds origin, untransformed
    Transform transform; // from untransformed window points to the screen's
    ImVec4 clip;         // what the superviews leave visible, in the screen's points
};

// A view that is turned or moved draws as though it were not: its vertices are transformed
// once it has drawn. ImGui drops text lines outside the clip rectangle before that happens, so
// the view draws with no clip, and its commands then take the clip its superviews leave.
void drawOwnContent(View &view, const DrawState &state, const Rect &inWindow, float alpha) {
    if (state.transform.isIdentity()) {
        view.draw(state.canvas, inWindow, alpha);
        return;
    }
    ImDrawList &list = state.list;
    const int firstVertex = list.VtxBuffer.Size;
    const int firstCommand = std::max(list.CmdBuffer.Size - 1, 0);
    list.PushClipRect(ImVec2(-FLT_MAX, -FLT_MAX), ImVec2(FLT_MAX, FLT_MAX), false);
    const ImVec4 unclipped = list._ClipRectStack.back();
    view.draw(state.canvas, inWindow, alpha);
    list.PopClipRect();
    for (int i = firstVertex; i < list.VtxBuffer.Size; ++i) {
        ImVec2 &position = list.VtxBuffer[i].pos;
        const Point moved = state.transform.apply({position.x, position.y});
        position = ImVec2(static_cast<float>(moved.x), static_cast<float>(moved.y));
    }
    for (int i = firstCommand; i < list.CmdBuffer.Size; ++i) {
        ImVec4 &clip = list.CmdBuffer[i].ClipRect;
        if (clip.x == unclipped.x && clip.y == unclipped.y && clip.z == unclipped.z &&
            clip.w == unclipped.w) {
            clip = state.clip;
        }
    }
}

// Views show their presented frame and alpha, which differ from the targets while an
// animation runs.
void drawTree(View &view, const DrawState &state) {
    const float alpha = state.alpha * view.presentedAlpha();
    if (view.isHidden() || alpha <= 0) {
        return;
    }
    const Rect frame = view.presentedFrame();
    const Rect inWindow{
        {state.superOrigin.x + frame.origin.x, state.superOrigin.y + frame.origin.y}, frame.size};
    DrawState inner = state;
    if (!view.transform().isIdentity()) {
        inner.transform =
            Transform::about(inWindow.centre(), view.transform()).then(state.transform);
    }
    drawOwnContent(view, inner, inWindow, alpha);
    if (view.subviews().empty()) {
        return;
    }
    const Point boundsOrigin = view.bounds().origin;
    inner.alpha = alpha;
    inner.superOrigin = {inWindow.origin.x - boundsOrigin.x, inWindow.origin.y - boundsOrigin.y};
    if (view.clipsToBounds()) {
        const Rect box = inner.transform.boundingBox(inWindow);
        inner.clip = ImVec4(std::max(state.clip.x, static_cast<float>(box.left())),
                            std::max(state.clip.y, static_cast<float>(box.top())),
                            std::min(state.clip.z, static_cast<float>(box.right())),
                            std::min(state.clip.w, static_cast<float>(box.bottom())));
        state.list.PushClipRect(ImVec2(inner.clip.x, inner.clip.y),
                                ImVec2(inner.clip.z, inner.clip.w), false);
    }
    for (const std::shared_ptr<View> &subview : view.subviews()) {
        drawTree(*subview, inner);
    }
    if (view.clipsToBounds()) {
        state.list.PopClipRect();
    }
}

} // namespace

Compositor::Compositor() = default;

Compositor::~Compositor() = default;

void Compositor::composite(Window &window, GLSurface &surface) {
    if (Outcome<void> current = surface.makeCurrent(); !current) {
        systemLog(LogLevel::error, "a window frame was not drawn: %s", current.error().c_str());
        return;
    }
    surface.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!_renderer) {
        _renderer = std::make_unique<ImGuiRenderer>(window.scale());
    }
    // A frame whose text brought characters the font atlas lacked is drawn again with the atlas
    // built anew: what shows has every character the face has. Once is enough, as the atlas
    // then holds those characters, or holds all it may.
    for (int pass = 0;; ++pass) {
        ImDrawList &list = _renderer->beginFrame(window.size());
        ImGuiCanvas canvas(list, *_renderer);
        // The application's windows that share this one's surface, in the order of their levels.
        for (Window *shown : window.shownWindows()) {
            drawTree(*shown->rootView(),
                     DrawState{list, canvas, 1, {0, 0}, {}, list._ClipRectStack.back()});
        }
        if (pass > 0 || !_renderer->wantsCharacters()) {
            break;
        }
        _renderer->discardFrame();
    }
    _renderer->endFrame(surface.pixelWidth(), surface.pixelHeight());
}

void Compositor::releaseResources() {
    if (_renderer) {
        _renderer->releaseTextures();
    }
}

} // namespace platform::ui
