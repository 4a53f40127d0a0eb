// Where a window's frames go: an OpenGL ES 1.1 context with the framebuffer the window is
// composited into. Two back ends stand behind it, chosen when the window is made: a native SDL
// window whose frames are swapped on the display's refresh (NativeGLSurface), and a framebuffer
// object on a context without a visible window, read back for tests and screenshots
// (OffscreenGLSurface). Every GL object of the window's views lives in this one context.
#pragma once

#include "platform/Outcome.h"
#include "platform/image/RgbaImage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FramebufferObjectFunctions;

struct SurfaceSize {
    int width = 0;
    int height = 0;
};

class GLSurface {
public:
    virtual ~GLSurface() = default;

    virtual Outcome<void> makeCurrent() = 0;
    virtual const FramebufferObjectFunctions &framebufferFunctions() const = 0;
    virtual bool hasExtension(const std::string &name) const = 0;

    // The SDL window whose events belong to this surface.
    virtual std::uint32_t sdlWindowId() const = 0;
    // Frames a second of the display the surface shows on, at which its frames are paced; 0 for
    // a surface on no display (offscreen), whose frames come at a rate of their own.
    virtual double displayRefreshRate() const { return 0; }

    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    // Follows a change of the window's size; a native window has changed already and only
    // reads its size back.
    virtual Outcome<void> resize(int pixelWidth, int pixelHeight) = 0;

    // --- a window on a display (an offscreen surface has none: these do nothing)
    // The largest size the surface may take for its window, decoration and all, to lie on the
    // usable area of its display (without panels and docks); nothing without a display.
    virtual std::optional<SurfaceSize> roomOnDisplay() { return std::nullopt; }
    // Moves the window, decoration and all, onto the usable area of its display where it
    // reaches beyond it.
    virtual void keepOnDisplay() {}
    // The window system keeps the user from making the window smaller.
    virtual void setMinimumSize(int pixelWidth, int pixelHeight) {
        (void)pixelWidth;
        (void)pixelHeight;
    }

    // Makes the window's framebuffer the drawing target, with a viewport over all of it.
    virtual void bind() = 0;
    virtual Outcome<void> present() = 0;
    // The last composited frame, rows from the top down.
    virtual Outcome<RgbaImage> readPixels() = 0;
};

} // namespace platform
