// An SDL window with an OpenGL ES 1.1 context, swapped on the display's refresh.
#include "platform/gl/NativeGLSurface.h"

#include "platform/log/SystemLog.h"

#include <SDL2/SDL.h>

#include <algorithm>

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
    if (Outcome<void> started = sdlgl::startVideo(false); !started) {
        return Failure{started.error()};
    }
    std::unique_ptr<NativeGLSurface> surface(new NativeGLSurface);
    const char *driverName = SDL_GetCurrentVideoDriver();
    surface->_videoDriverName = driverName != nullptr ? driverName : "";
    if (Outcome<void> asked = sdlgl::askForOpenGLES1(); !asked) {
        return Failure{asked.error()};
    }
    surface->_window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         pixelWidth, pixelHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (surface->_window == nullptr) {
        return sdlgl::sdlFailure("creating a window on the " + surface->_videoDriverName +
                                 " video driver");
    }
    surface->_context = SDL_GL_CreateContext(surface->_window);
    if (surface->_context == nullptr) {
        return sdlgl::sdlFailure("creating an OpenGL ES 1.1 context on the " +
                                 surface->_videoDriverName + " video driver");
    }
    if (Outcome<void> current = surface->makeCurrent(); !current) {
        return Failure{current.error()};
    }
    Outcome<sdlgl::ContextFacts> facts =
        sdlgl::ContextFacts::ofCurrentContext(surface->_videoDriverName);
    if (!facts) {
        return Failure{facts.error()};
    }
    surface->_facts = std::move(facts).value();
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
    RgbaImage image(pixelWidth(), pixelHeight());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bytes());
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        return Failure{"reading back the window failed with OpenGL error " + std::to_string(error)};
    }
    std::uint8_t *top = image.bytes();
    std::uint8_t *bottom = image.bytes() + image.byteCount() - image.rowBytes();
    for (; top < bottom; top += image.rowBytes(), bottom -= image.rowBytes()) {
        std::swap_ranges(top, top + image.rowBytes(), bottom);
    }
    return image;
}

} // namespace platform
