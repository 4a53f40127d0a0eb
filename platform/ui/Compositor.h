// Draws a window's view tree onto its surface: each visible view in tree order, a view before
// its subviews, through the view's own draw (backgrounds as flat quads, layers of OpenGL views
// as textured quads at their frames), with alpha multiplied down the tree. A hidden or fully
// transparent view hides its subtree. Drawn controls draw themselves in the same walk, so a
// control above an OpenGL view shows above it.
#pragma once

namespace platform {
class GLSurface;
}

namespace platform::ui {

class Window;

class Compositor {
public:
    // Makes the surface's context current and draws the whole frame into its framebuffer;
    // presenting is the caller's.
    void composite(Window &window, GLSurface &surface);
};

} // namespace platform::ui
