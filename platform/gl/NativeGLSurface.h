// A window's surface that people see: an SDL window with its own OpenGL ES 1.1 context, drawn
// into its default framebuffer and swapped at the display's refresh when the driver allows it
// (the window's frames are paced at the refresh rate either way). SDL's window coordinates are
// the surface's pixels (the window is made without SDL's high-density scaling).
#pragma once

#include "platform/gl/GLSurface.h"
#include "platform/gl/SdlGLSetup.h"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Rect;

namespace platform {

class NativeGLSurface final : public GLSurface {
public:
    // A resizable window of the given size, shown at once; the window system keeps it from
    // being made smaller than `minimum` (none where it has no size) from the moment it shows.
    static Outcome<std::unique_ptr<NativeGLSurface>>
    open(const std::string &title, int pixelWidth, int pixelHeight, SurfaceSize minimum = {});
    NativeGLSurface(const NativeGLSurface &) = delete;
    NativeGLSurface &operator=(const NativeGLSurface &) = delete;
    ~NativeGLSurface() override;

    Outcome<void> makeCurrent() override;
    const FramebufferObjectFunctions &framebufferFunctions() const override;
    bool hasExtension(const std::string &name) const override;
    std::uint32_t sdlWindowId() const override;
    // SDL's current mode of the window's display; 60 where it gives none.
    double displayRefreshRate() const override;
    int pixelWidth() const override;
    int pixelHeight() const override;
    Outcome<void> resize(int pixelWidth, int pixelHeight) override;
    std::optional<SurfaceSize> roomOnDisplay() override;
    void keepOnDisplay() override;
    void setMinimumSize(int pixelWidth, int pixelHeight) override;
    void bind() override;
    Outcome<void> present() override;
    // What the framebuffer holds now: a composited frame until it is presented.
    Outcome<RgbaImage> readPixels() override;

    const std::string &videoDriverName() const { return _videoDriverName; }

private:
    NativeGLSurface() = default;
    struct Borders {
        int top = 0, left = 0, bottom = 0, right = 0;
    };
    // The window manager's decoration around the window (none without a window manager).
    Borders borders() const;
    // The usable area of the window's display, in the display's pixels.
    std::optional<SDL_Rect> usableArea() const;

    SDL_Window *_window = nullptr;
    void *_context = nullptr;
    sdlgl::ContextFacts _facts;
    std::string _videoDriverName;
};

} // namespace platform
