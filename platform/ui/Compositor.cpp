// Compositing through one ImGui draw list per window, drawn by the OpenGL ES 1.1 back end:
// premultiplied colours, a quad per background and per layer, text from the window's fonts.
#include "platform/ui/Compositor.h"

#include "platform/gl/GLSurface.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/ImGuiRenderer.h"
#include "platform/ui/Window.h"

#include <GLES/gl.h>

#include <cfloat>
#include <cstdint>

namespace platform::ui {
namespace {

ImU32 premultiplied(const Colour &colour, float alpha) {
    const float a = colour.alpha * alpha;
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(colour.red * a, colour.green * a, colour.blue * a, a));
}

ImVec2 corner(Point point) {
    return ImVec2(static_cast<float>(point.x), static_cast<float>(point.y));
}

class ImGuiCanvas final : public Canvas {
public:
    ImGuiCanvas(ImDrawList &list, const ImGuiRenderer &renderer)
        : _list(list), _renderer(renderer) {}

    void fillRect(const Rect &rect, const Colour &colour, float alpha) override {
        _list.AddRectFilled(corner(rect.origin), corner({rect.right(), rect.bottom()}),
                            premultiplied(colour, alpha));
    }

    void drawTexture(const Rect &rect, unsigned int texture, float usedWidth, float usedHeight,
                     float alpha, bool opaque) override {
        if (opaque) {
            _list.AddCallback(ImGuiRenderer::beginOpaqueImages, nullptr);
        }
        // The layer's rows run from the bottom up: its top row is at usedHeight.
        _list.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                       corner(rect.origin), corner({rect.right(), rect.bottom()}),
                       ImVec2(0, usedHeight), ImVec2(usedWidth, 0),
                       premultiplied(Colour{1, 1, 1, 1}, alpha));
        if (opaque) {
            _list.AddCallback(ImGuiRenderer::endOpaqueImages, nullptr);
        }
    }

    void drawText(Point origin, std::string_view text, float size, FontWeight weight,
                  const Colour &colour, float alpha) override {
        _list.AddText(_renderer.font(weight), size, corner(origin), premultiplied(colour, alpha),
                      text.data(), text.data() + text.size());
    }

    Size measureText(std::string_view text, float size, FontWeight weight) const override {
        const ImVec2 extent = _renderer.font(weight)->CalcTextSizeA(size, FLT_MAX, 0, text.data(),
                                                                    text.data() + text.size());
        return {extent.x, extent.y};
    }

private:
    ImDrawList &_list;
    const ImGuiRenderer &_renderer;
};

// superOrigin is the window point of the superview's bounds origin. Views show their presented
// frame and alpha, which differ from the targets while an animation runs.
void drawTree(View &view, Canvas &canvas, float inheritedAlpha, Point superOrigin) {
    const float alpha = inheritedAlpha * view.presentedAlpha();
    if (view.isHidden() || alpha <= 0) {
        return;
    }
    const Rect frame = view.presentedFrame();
    const Rect inWindow{{superOrigin.x + frame.origin.x, superOrigin.y + frame.origin.y},
                        frame.size};
    view.draw(canvas, inWindow, alpha);
    const Point boundsOrigin = view.bounds().origin;
    const Point contentOrigin{inWindow.origin.x - boundsOrigin.x,
                              inWindow.origin.y - boundsOrigin.y};
    for (const std::shared_ptr<View> &subview : view.subviews()) {
        drawTree(*subview, canvas, alpha, contentOrigin);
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
    ImGuiCanvas canvas(_renderer->beginFrame(window.size()), *_renderer);
    drawTree(*window.rootView(), canvas, 1, {0, 0});
    _renderer->endFrame(surface.pixelHeight());
}

void Compositor::releaseResources() {
    if (_renderer) {
        _renderer->releaseTextures();
    }
}

} // namespace platform::ui
