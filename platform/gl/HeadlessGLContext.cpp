// SDL2 set-up for an OpenGL ES 1.1 context without a visible window.
#include "platform/gl/HeadlessGLContext.h"

#include "platform/gl/FramebufferObjectFunctions.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <sstream>

namespace platform {
namespace {

bool environmentNames(const char *variable) {
    const char *value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

Failure sdlFailure(const std::string &step) {
    return Failure{step + " failed: " + SDL_GetError()};
}

std::string glString(GLenum name) {
    const GLubyte *text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char *>(text) : std::string();
}

// "OpenGL ES-CM 1.1 ..." (common profile) or "OpenGL ES-CL 1.x ..." (common lite).
bool isOpenGLES1(const std::string &version) {
    return version.starts_with("OpenGL ES-CM 1.") || version.starts_with("OpenGL ES-CL 1.");
}

Outcome<void> askForOpenGLES1() {
    SDL_GL_ResetAttributes();
    if (SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES) != 0 ||
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1) != 0 ||
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1) != 0) {
        return sdlFailure("asking SDL for OpenGL ES 1.1");
    }
    return {};
}

// SDL video and its OpenGL ES library start with the first context and stay for the life of
// the process. Unloading Mesa's driver when the last context closes would make the next
// context load it (and its shader compiler) again, and what the driver still holds in its
// globals would look leaked to leak checkers once those globals are unmapped. Main thread
// only, as SDL video is.
Outcome<void> startVideo(HeadlessGLContext::VideoDriver driver) {
    static bool started = false;
    if (started) {
        return {};
    }
    // The driver hint is read only while the video subsystem starts; afterwards it is reset so
    // that it does not decide for later, unrelated starts.
    if (driver == HeadlessGLContext::VideoDriver::offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else if (!HeadlessGLContext::displayAvailable()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    bool initialised = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!initialised) {
        return sdlFailure("starting SDL video");
    }
    // The library SDL loads depends on the context version asked for.
    if (Outcome<void> asked = askForOpenGLES1(); !asked) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return asked;
    }
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        Failure failure = sdlFailure("loading the OpenGL ES library");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return failure;
    }
    started = true;
    return {};
}

} // namespace

HeadlessGLContext::HeadlessGLContext() = default;

HeadlessGLContext::~HeadlessGLContext() {
    if (_context != nullptr) {
        SDL_GL_DeleteContext(_context);
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
    }
}

bool HeadlessGLContext::displayAvailable() {
    return environmentNames("DISPLAY") || environmentNames("WAYLAND_DISPLAY");
}

Outcome<std::unique_ptr<HeadlessGLContext>> HeadlessGLContext::open(VideoDriver driver) {
    if (Outcome<void> started = startVideo(driver); !started) {
        return Failure{started.error()};
    }
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext);
    const char *driverName = SDL_GetCurrentVideoDriver();
    context->_videoDriverName = driverName != nullptr ? driverName : "";
    if (Outcome<void> asked = askForOpenGLES1(); !asked) {
        return Failure{asked.error()};
    }
    // The window only carries the context; pictures go to framebuffer objects, so its size
    // does not matter.
    context->_window =
        SDL_CreateWindow("instrument", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (context->_window == nullptr) {
        return sdlFailure("creating a hidden window on the " + context->_videoDriverName +
                          " video driver");
    }
    context->_context = SDL_GL_CreateContext(context->_window);
    if (context->_context == nullptr) {
        return sdlFailure("creating an OpenGL ES 1.1 context on the " + context->_videoDriverName +
                          " video driver");
    }
    if (Outcome<void> current = context->makeCurrent(); !current) {
        return Failure{current.error()};
    }

    context->_version = glString(GL_VERSION);
    context->_renderer = glString(GL_RENDERER);
    context->_extensions = glString(GL_EXTENSIONS);
    if (!isOpenGLES1(context->_version)) {
        return Failure{"the " + context->_videoDriverName +
                       " video driver gave no OpenGL ES 1 context but \"" + context->_version +
                       "\""};
    }
    if (!context->hasExtension("GL_OES_framebuffer_object")) {
        return Failure{"the OpenGL ES context \"" + context->_version + "\" (" +
                       context->_renderer + ") lacks GL_OES_framebuffer_object"};
    }
    Outcome<FramebufferObjectFunctions> functions =
        FramebufferObjectFunctions::load(SDL_GL_GetProcAddress);
    if (!functions) {
        return Failure{functions.error()};
    }
    context->_framebufferFunctions =
        std::make_unique<FramebufferObjectFunctions>(std::move(functions).value());
    return context;
}

Outcome<void> HeadlessGLContext::makeCurrent() const {
    if (SDL_GL_MakeCurrent(_window, _context) != 0) {
        return sdlFailure("making the OpenGL ES context current");
    }
    return {};
}

bool HeadlessGLContext::hasExtension(const std::string &name) const {
    std::istringstream words(_extensions);
    std::string word;
    while (words >> word) {
        if (word == name) {
            return true;
        }
    }
    return false;
}

} // namespace platform
