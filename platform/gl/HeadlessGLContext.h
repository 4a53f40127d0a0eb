// An OpenGL ES 1.1 context that needs no visible window: SDL2 with a hidden window, on SDL's
// offscreen video driver (EGL pbuffer, Mesa's software renderer) when there is no display or
// when asked to. Pictures are drawn into framebuffer objects (FramebufferTarget) and read back.
#pragma once

#include "platform/Outcome.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform {

struct FramebufferObjectFunctions;

class HeadlessGLContext {
public:
    enum class VideoDriver {
        // SDL's choice when a display is there; the offscreen driver when there is none.
        // SDL_VIDEODRIVER in the environment still wins, as SDL documents it.
        automatic,
        // The offscreen driver whatever the environment says: tests, CI, screenshots.
        offscreen,
    };

    // Creates the window and the context and makes the context current. The first call also
    // starts SDL's video subsystem, on the driver chosen then, for the rest of the process;
    // later contexts share that driver. Fails, saying why, when any step fails or the context
    // is not OpenGL ES 1.x with OES_framebuffer_object.
    static Outcome<std::unique_ptr<HeadlessGLContext>> open(VideoDriver driver);

    // Whether the environment names an X11 or Wayland display.
    static bool displayAvailable();

    HeadlessGLContext(const HeadlessGLContext &) = delete;
    HeadlessGLContext &operator=(const HeadlessGLContext &) = delete;
    // Framebuffer targets and other GL objects of this context must be gone by then.
    ~HeadlessGLContext();

    Outcome<void> makeCurrent() const;

    // The hidden window's SDL id, under which events meant for it are queued.
    std::uint32_t windowId() const;

    // The SDL video driver in use ("offscreen", "x11", ...) and the GL_VERSION and
    // GL_RENDERER strings, for logs and reports.
    const std::string &videoDriverName() const { return _videoDriverName; }
    const std::string &version() const { return _version; }
    const std::string &renderer() const { return _renderer; }

    // Whole-word match in the context's GL_EXTENSIONS.
    bool hasExtension(const std::string &name) const;

    // The address of a GL entry point of the current context (extension functions are not
    // exported by the library), or none.
    static void *procAddress(const char *name);

    const FramebufferObjectFunctions &framebufferFunctions() const {
        return *_framebufferFunctions;
    }

private:
    HeadlessGLContext();

    // Each is released by the destructor, in reverse order, if it was made.
    SDL_Window *_window = nullptr;
    void *_context = nullptr;
    std::unique_ptr<FramebufferObjectFunctions> _framebufferFunctions;
    std::string _videoDriverName;
    std::string _version;
    std::string _renderer;
    std::string _extensions;
};

} // namespace platform
