// An SDL window with an OpenGL ES 1.1 context, swapped on the display's refresh.
#include "platform/gl/NativeGLSurface.h"

#include "platform/gl/FramebufferTarget.h"
#include "platform/log/SystemLog.h"

#include <SDL2/SDL.h>

namespace platform {

NativeGLSurface::~NativeGLSurface() {
    if (_context != nullptr) {
        SDL_GL_DeleteContext(_context);
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
    }
}

Outcome<std::unique_ptr<NativeGLSurface>> NativeGLSurface::open(const std::string &title,
                                                                int pixelWidth, int pixelHeight) {
    Outcome<sdlgl::WindowWithContext> opened = sdlgl::openWindowWithContext(
        false, title, pixelWidth, pixelHeight, SDL_WINDOW_RESIZABLE, "a window");
    if (!opened) {
        return Failure{opened.error()};
    }
    std::unique_ptr<NativeGLSurface> surface(new NativeGLSurface);
    sdlgl::WindowWithContext &made = opened.value();
    surface->_window = made.window;
    surface->_context = made.context;
    surface->_videoDriverName = made.videoDriverName;
    surface->_facts = std::move(made.facts);
    // Without a synchronised swap the run loop's rate paces the frames instead.
    surface->_waitsForRefresh = SDL_GL_SetSwapInterval(1) == 0;
    if (!surface->_waitsForRefresh) {
        systemLog(LogLevel::info, "the %s video driver does not swap on the refresh: %s",
                  surface->_videoDriverName.c_str(), SDL_GetError());
    }
    return surface;
}

Outcome<void> NativeGLSurface::makeCurrent() {
    if (SDL_GL_MakeCurrent(_window, _context) != 0) {
        return sdlgl::sdlFailure("making the window's OpenGL ES context current");
    }
    return {};
}

const FramebufferObjectFunctions &NativeGLSurface::framebufferFunctions() const {
    return *_facts.framebufferFunctions;
}

bool NativeGLSurface::hasExtension(const std::string &name) const {
    return _facts.hasExtension(name);
}

std::uint32_t NativeGLSurface::sdlWindowId() const {
    return SDL_GetWindowID(_window);
}

int NativeGLSurface::pixelWidth() const {
    int width = 0;
    SDL_GL_GetDrawableSize(_window, &width, nullptr);
    return width;
}

int NativeGLSurface::pixelHeight() const {
    int height = 0;
    SDL_GL_GetDrawableSize(_window, nullptr, &height);
    return height;
}

Outcome<void> NativeGLSurface::resize(int pixelWidth, int pixelHeight) {
    if (pixelWidth < 1 || pixelHeight < 1) {
        return Failure{"a window of " + std::to_string(pixelWidth) + "x" +
                       std::to_string(pixelHeight) + " pixels"};
    }
    if (this->pixelWidth() != pixelWidth || this->pixelHeight() != pixelHeight) {
        SDL_SetWindowSize(_window, pixelWidth, pixelHeight);
    }
    return {};
}

void NativeGLSurface::bind() {
    _facts.framebufferFunctions->glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    glViewport(0, 0, pixelWidth(), pixelHeight());
}

Outcome<void> NativeGLSurface::present() {
    SDL_GL_SwapWindow(_window);
    return {};
}

Outcome<RgbaImage> NativeGLSurface::readPixels() {
    if (Outcome<void> current = makeCurrent(); !current) {
        return Failure{current.error()};
    }
    bind();
    return FramebufferTarget::readBoundFramebuffer(pixelWidth(), pixelHeight());
}

} // namespace platform
