// SDL2 set-up for an OpenGL ES 1.1 context without a visible window.
#include "platform/gl/HeadlessGLContext.h"

#include "platform/gl/FramebufferObjectFunctions.h"
#include "platform/gl/SdlGLSetup.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace platform {
namespace {

// Only a variable that is set and non-empty counts, so DISPLAY set to an empty value means no
// display.
bool environmentNames(const char *variable) {
    const char *value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

} // namespace

HeadlessGLContext::HeadlessGLContext() = default;

// The context is deleted before the window that carries it.
HeadlessGLContext::~HeadlessGLContext() {
    if (_context != nullptr) {
        SDL_GL_DeleteContext(_context);
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
    }
}

// The check reads the environment only; it never tries to connect to a display.
bool HeadlessGLContext::displayAvailable() {
    return environmentNames("DISPLAY") || environmentNames("WAYLAND_DISPLAY");
}

Outcome<std::unique_ptr<HeadlessGLContext>> HeadlessGLContext::open(VideoDriver driver) {
    // The window only carries the context; pictures go to framebuffer objects, so its size
    // does not matter.
    Outcome<sdlgl::WindowWithContext> opened = sdlgl::openWindowWithContext(
        driver == VideoDriver::offscreen, "instrument", 1, 1, SDL_WINDOW_HIDDEN, "a hidden window");
    if (!opened) {
        return Failure{opened.error()};
    }
    sdlgl::WindowWithContext &made = opened.value();
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext);
    // Ownership of the window and the context passes to the new object, whose destructor releases
    // them.
    context->_window = made.window;
    context->_context = made.context;
    context->_videoDriverName = made.videoDriverName;
    context->_version = made.facts.version;
    context->_renderer = made.facts.renderer;
    context->_extensions = made.facts.extensions;
    context->_framebufferFunctions = std::move(made.facts.framebufferFunctions);
    return context;
}

void *HeadlessGLContext::procAddress(const char *name) {
    return sdlgl::procAddress(name);
}

Outcome<void> HeadlessGLContext::makeCurrent() const {
    // SDL_GL_MakeCurrent returns 0 on success and a negative value on failure.
    if (SDL_GL_MakeCurrent(_window, _context) != 0) {
        return sdlgl::sdlFailure("making the OpenGL ES context current");
    }
    return {};
}

std::uint32_t HeadlessGLContext::windowId() const {
    return SDL_GetWindowID(_window);
}

bool HeadlessGLContext::hasExtension(const std::string &name) const {
    // The match runs over the GL_EXTENSIONS string stored when the context was opened, not a fresh
    // query.
    return sdlgl::listHas(_extensions, name);
}

} // namespace platform
