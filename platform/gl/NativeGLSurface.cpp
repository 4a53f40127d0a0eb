// An SDL window with an OpenGL ES 1.1 context, swapped on the display's refresh.
#include "platform/gl/NativeGLSurface.h"

#include "platform/foundation/RunLoop.h"
#include "platform/gl/DisplayConnection.h"
#include "platform/gl/DisplayStartUp.h"
#include "platform/gl/FramebufferTarget.h"
#include "platform/log/SystemLog.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace platform {

NativeGLSurface::~NativeGLSurface() {
    if (_context != nullptr) {
        SDL_GL_DeleteContext(_context);
    }
    // A window another client destroyed stays with SDL until the process ends.
    if (_window != nullptr && DisplayConnection::forget(_window)) {
        SDL_DestroyWindow(_window);
    }
}

Outcome<std::unique_ptr<NativeGLSurface>> NativeGLSurface::open(const std::string &title,
                                                                int pixelWidth, int pixelHeight,
                                                                SurfaceSize minimum) {
    // Until the window shows, a display that goes away ends the program where the libraries
    // meet its loss.
    DisplayStartUp startingUp;
    if (Outcome<void> started = sdlgl::startVideo(false); !started) {
        return Failure{started.error()};
    }
    // A driver chosen by SDL_VIDEODRIVER that shows nothing: the program would believe it had a
    // window.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && sdlgl::showsNothing(driver)) {
        return Failure{std::string("the ") + driver + " video driver shows no window"};
    }
    Outcome<sdlgl::WindowWithContext> opened =
        sdlgl::openWindowWithContext(false, title, pixelWidth, pixelHeight,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN, "a window");
    if (!opened) {
        return Failure{opened.error()};
    }
    std::unique_ptr<NativeGLSurface> surface(new NativeGLSurface);
    sdlgl::WindowWithContext &made = opened.value();
    surface->_window = made.window;
    surface->_context = made.context;
    surface->_videoDriverName = made.videoDriverName;
    surface->_facts = std::move(made.facts);
    // Mesa's software renderer sizes the window's buffers when the context is first made current,
    // and again only at the first drawing after a present. The window is made at the size asked
    // for, before a window manager or the fit to the display gives it its own: the first frame
    // would be drawn into buffers of the old size and show shifted, its bottom cut off. One
    // present while the window is hidden, which shows nothing and waits for no refresh, makes the
    // first frame take the window's size as it then is.
    SDL_GL_SetSwapInterval(0);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(surface->_window);
    // Swapped on the refresh where the driver allows it, against tearing. The frames are held to
    // the refresh rate either way (platform/ui/FramePacer.h): a driver may take the interval and
    // still not wait.
    if (SDL_GL_SetSwapInterval(1) != 0) {
        systemLog(LogLevel::info, "the %s video driver does not swap on the refresh: %s",
                  surface->_videoDriverName.c_str(), SDL_GetError());
    }
    // While the window is not on screen nobody else sizes it, so the size SDL sends again with
    // a minimum is still the window's own (see setMinimumSize).
    if (minimum.width > 0 && minimum.height > 0) {
        SDL_SetWindowMinimumSize(surface->_window, minimum.width, minimum.height);
    }
    SDL_ShowWindow(surface->_window);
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

double NativeGLSurface::displayRefreshRate() const {
    constexpr double unknown = 60;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(_window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
        return unknown;
    }
    return mode.refresh_rate;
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

NativeGLSurface::Borders NativeGLSurface::borders() const {
    Borders borders;
    if (SDL_GetWindowBordersSize(_window, &borders.top, &borders.left, &borders.bottom,
                                 &borders.right) != 0) {
        return {};
    }
    return borders;
}

std::optional<SDL_Rect> NativeGLSurface::usableArea() const {
    const int display = SDL_GetWindowDisplayIndex(_window);
    SDL_Rect area;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) {
        systemLog(LogLevel::info, "the window's display has no known size: %s", SDL_GetError());
        return std::nullopt;
    }
    return area;
}

std::optional<SurfaceSize> NativeGLSurface::roomOnDisplay() {
    const std::optional<SDL_Rect> area = usableArea();
    if (!area) {
        return std::nullopt;
    }
    // A window manager decorates a new window a moment after it is shown; without one the
    // window stays bare, which the short wait cannot tell apart.
    constexpr Uint32 decorationWait = 300; // milliseconds
    const Uint32 start = SDL_GetTicks();
    Borders frame = borders();
    while (frame.top == 0 && frame.left == 0 && SDL_GetTicks() - start < decorationWait) {
        RunLoop::takeDisplayEvents();
        SDL_Delay(10);
        frame = borders();
    }
    return SurfaceSize{area->w - frame.left - frame.right, area->h - frame.top - frame.bottom};
}

void NativeGLSurface::keepOnDisplay() {
    const std::optional<SDL_Rect> area = usableArea();
    if (!area) {
        return;
    }
    const Borders frame = borders();
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(_window, &x, &y);
    // SDL's position is the window's own top-left corner, inside the decoration.
    auto within = [](int position, int start, int room, int before, int size, int after) {
        const int last = start + room - after - size;
        return std::max(start + before, std::min(position, last));
    };
    const int placedX = within(x, area->x, area->w, frame.left, pixelWidth(), frame.right);
    const int placedY = within(y, area->y, area->h, frame.top, pixelHeight(), frame.bottom);
    if (placedX != x || placedY != y) {
        SDL_SetWindowPosition(_window, placedX, placedY);
    }
}

void NativeGLSurface::setMinimumSize(int pixelWidth, int pixelHeight) {
    // SDL sets a minimum and then sizes the window again to the size it last heard of: a size
    // the user or the window manager has given the window since, its news still on the way,
    // would be undone. The minimum the window opened with is therefore not set again.
    int width = 0;
    int height = 0;
    SDL_GetWindowMinimumSize(_window, &width, &height);
    if (width != pixelWidth || height != pixelHeight) {
        SDL_SetWindowMinimumSize(_window, pixelWidth, pixelHeight);
    }
}

void NativeGLSurface::bind() {
    _facts.framebufferFunctions->glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    glViewport(0, 0, pixelWidth(), pixelHeight());
}

Outcome<void> NativeGLSurface::present() {
    // The display gone, the program is ending: nothing would show, and the driver's swap over
    // the broken connection might never return.
    if (DisplayConnection::stillThere()) {
        SDL_GL_SwapWindow(_window);
    }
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
