// Draws a window's view tree onto its surface: each visible view in tree order, a view before
// its subviews, through the view's own draw (backgrounds as flat quads, layers of OpenGL views
// as textured quads at their frames, text and drawn controls), with alpha multiplied down the
// tree. A hidden or fully transparent view hides its subtree. Everything goes into one ImGui
// draw list per native window, so a control above an OpenGL view shows above it; the windows
// that are layers of it draw above or below it by their levels.
#pragma once

#include <memory>

namespace platform {
class GLSurface;
}

namespace platform::ui {

class ImGuiRenderer;
class Window;

class Compositor {
public:
    Compositor();
    Compositor(const Compositor &) = delete;
    Compositor &operator=(const Compositor &) = delete;
    ~Compositor();

    // Makes the surface's context current and draws the whole frame into its framebuffer;
    // presenting is the caller's.
    void composite(Window &window, GLSurface &surface);
    // Frees what the compositor holds in the surface's context, which must be current.
    void releaseResources();

private:
    std::unique_ptr<ImGuiRenderer> _renderer;
};

} // namespace platform::ui
