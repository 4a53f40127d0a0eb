// SDL2 set-up for an OpenGL ES 1.1 context without a visible window.
#include "platform/gl/HeadlessGLContext.h"

#include "platform/gl/FramebufferObjectFunctions.h"
#include "platform/gl/SdlGLSetup.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace platform {
namespace {

bool environmentNames(const char *variable) {
    const char *value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

} // namespace

HeadlessGLContext::HeadlessGLContext() = default;

HeadlessGLContext::~HeadlessGLContext() {
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

bool HeadlessGLContext::displayAvailable() {
    return environmentNames("DISPLAY") || environmentNames("WAYLAND_DISPLAY");
}

Outcome<std::unique_ptr<HeadlessGLContext>> HeadlessGLContext::open(VideoDriver driver) {
    if (Outcome<void> started = sdlgl::startVideo(driver == VideoDriver::offscreen); !started) {
        return Failure{started.error()};
    }
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext);
    const char *driverName = SDL_GetCurrentVideoDriver();
    context->videoDriverName_ = driverName != nullptr ? driverName : "";
    if (Outcome<void> asked = sdlgl::askForOpenGLES1(); !asked) {
        return Failure{asked.error()};
    }
    // The window only carries the context; pictures go to framebuffer objects, so its size
    // does not matter.
    context->window_ =
        SDL_CreateWindow("instrument", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (context->window_ == nullptr) {
        return sdlgl::sdlFailure("creating a hidden window on the " + context->videoDriverName_ +
                                 " video driver");
    }
    context->context_ = SDL_GL_CreateContext(context->window_);
    if (context->context_ == nullptr) {
        return sdlgl::sdlFailure("creating an OpenGL ES 1.1 context on the " +
                                 context->videoDriverName_ + " video driver");
    }
    if (Outcome<void> current = context->makeCurrent(); !current) {
        return Failure{current.error()};
    }

    Outcome<sdlgl::ContextFacts> facts =
        sdlgl::ContextFacts::ofCurrentContext(context->videoDriverName_);
    if (!facts) {
        return Failure{facts.error()};
    }
    context->version_ = facts.value().version;
    context->renderer_ = facts.value().renderer;
    context->extensions_ = facts.value().extensions;
    context->framebufferFunctions_ = std::move(facts.value().framebufferFunctions);
    return context;
}

Outcome<void> HeadlessGLContext::makeCurrent() const {
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        return sdlgl::sdlFailure("making the OpenGL ES context current");
    }
    return {};
}

std::uint32_t HeadlessGLContext::windowId() const {
    return SDL_GetWindowID(window_);
}

bool HeadlessGLContext::hasExtension(const std::string &name) const {
    return sdlgl::listHas(extensions_, name);
}

} // namespace platform
