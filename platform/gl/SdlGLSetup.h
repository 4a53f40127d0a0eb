// The steps every OpenGL ES 1.1 context of the program goes through with SDL, whether it
// carries a visible window (NativeGLSurface) or none (HeadlessGLContext): starting SDL's video
// once, asking for OpenGL ES 1.1, and checking what the context made current turned out to be.
#pragma once

#include "platform/Outcome.h"
#include "platform/gl/FramebufferObjectFunctions.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform::sdlgl {

// SDL video and its OpenGL ES library start with the first context and stay for the life of
// the process. offscreen forces SDL's offscreen driver; otherwise SDL takes its X11 driver for
// the display the program opened (DisplayConnection::open), and chooses itself when it opened
// none, taking the offscreen driver when no display is named. SDL_VIDEODRIVER in the
// environment still wins, as SDL documents it; a failure then names it. Before that, Mesa's
// shader cache is kept off a file system without room for it (MesaShaderCache.h). Main thread
// only, as SDL video is.
Outcome<void> startVideo(bool offscreen);

// Whether SDL's video driver of that name draws nowhere a user sees (offscreen, dummy).
bool showsNothing(const std::string &videoDriverName);

// Sets SDL's context attributes for the next window and context: OpenGL ES 1.1.
Outcome<void> askForOpenGLES1();

// The address of a GL entry point of the current context (extension functions are not exported
// by the library), or none.
void *procAddress(const char *name);

// The step that failed and SDL's own words for why.
Failure sdlFailure(const std::string &step);

// Whole-word match in a GL_EXTENSIONS list.
bool listHas(const std::string &extensions, const std::string &name);

// What the current context is. Only OpenGL ES 1.x with OES_framebuffer_object will do.
struct ContextFacts {
    std::string version;
    std::string renderer;
    std::string extensions;
    std::unique_ptr<FramebufferObjectFunctions> framebufferFunctions;

    static Outcome<ContextFacts> ofCurrentContext(const std::string &videoDriverName);
    bool hasExtension(const std::string &name) const { return listHas(extensions, name); }
};

// A window of SDL's with its own OpenGL ES 1.1 context, current and checked. The owner
// destroys both (the context first).
struct WindowWithContext {
    SDL_Window *window = nullptr;
    void *context = nullptr;
    std::string videoDriverName;
    ContextFacts facts;
};

// Starts video (see startVideo), makes the window with the given SDL window flags (OpenGL
// added) and its context. windowKind names the window in failures ("a hidden window"). A
// failure leaves nothing behind.
Outcome<WindowWithContext> openWindowWithContext(bool offscreen, const std::string &title,
                                                 int width, int height, std::uint32_t windowFlags,
                                                 const std::string &windowKind);

} // namespace platform::sdlgl
