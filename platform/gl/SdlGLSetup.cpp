// SDL video start-up and OpenGL ES 1.1 context checks shared by every context of the program.
#include "platform/gl/SdlGLSetup.h"

#include "platform/gl/DisplayConnection.h"
#include "platform/gl/HeadlessGLContext.h"
#include "platform/gl/MesaShaderCache.h"
#include "platform/gl/MesaThreadPriority.h"
#include "platform/gl/RendererThreads.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <sstream>

namespace platform::sdlgl {
namespace {

std::string glString(GLenum name) {
    const GLubyte *text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char *>(text) : std::string();
}

// "OpenGL ES-CM 1.1 ..." (common profile) or "OpenGL ES-CL 1.x ..." (common lite).
bool isOpenGLES1(const std::string &version) {
    return version.starts_with("OpenGL ES-CM 1.") || version.starts_with("OpenGL ES-CL 1.");
}

} // namespace

void *procAddress(const char *name) {
    return SDL_GL_GetProcAddress(name);
}

Failure sdlFailure(const std::string &step) {
    return Failure{step + " failed: " + SDL_GetError()};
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

// Unloading Mesa's driver when the last context closes would make the next context load it
// (and its shader compiler) again, and what the driver still holds in its globals would look
// leaked to leak checkers once those globals are unmapped; so video stays up.
Outcome<void> startVideo(bool offscreen) {
    static bool started = false;
    if (started) {
        return {};
    }
    // Mesa reads its cache's and its renderer's settings when SDL has it start, below.
    keepShaderCacheOffFullDisk();
    keepRendererThreadsWithinLimits();
    keepMesaThreadsAtProgramPriority();
    // The driver hint is read only while the video subsystem starts; afterwards it is reset so
    // that it does not decide for later, unrelated starts. The display the program has opened
    // is X11's: left to choose, SDL would pass over a display it cannot open to a driver that
    // shows nothing.
    if (offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else if (DisplayConnection::opened()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    } else if (!HeadlessGLContext::displayAvailable()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    bool initialised = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!initialised) {
        Failure failure = sdlFailure("starting SDL video");
        // The user's choice, which SDL does not say it followed.
        if (const char *chosen = std::getenv("SDL_VIDEODRIVER");
            !offscreen && chosen != nullptr && chosen[0] != '\0') {
            failure.message += std::string(" (SDL_VIDEODRIVER=") + chosen + ")";
        }
        return failure;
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

bool showsNothing(const std::string &videoDriverName) {
    return videoDriverName == "offscreen" || videoDriverName == "dummy";
}

bool listHas(const std::string &extensions, const std::string &name) {
    std::istringstream words(extensions);
    std::string word;
    while (words >> word) {
        if (word == name) {
            return true;
        }
    }
    return false;
}

Outcome<ContextFacts> ContextFacts::ofCurrentContext(const std::string &videoDriverName) {
    ContextFacts facts;
    facts.version = glString(GL_VERSION);
    facts.renderer = glString(GL_RENDERER);
    facts.extensions = glString(GL_EXTENSIONS);
    if (!isOpenGLES1(facts.version)) {
        return Failure{"the " + videoDriverName +
                       " video driver gave no OpenGL ES 1 context but \"" + facts.version + "\""};
    }
    if (!facts.hasExtension("GL_OES_framebuffer_object")) {
        return Failure{"the OpenGL ES context \"" + facts.version + "\" (" + facts.renderer +
                       ") lacks GL_OES_framebuffer_object"};
    }
    Outcome<FramebufferObjectFunctions> functions =
        FramebufferObjectFunctions::load(SDL_GL_GetProcAddress);
    if (!functions) {
        return Failure{functions.error()};
    }
    facts.framebufferFunctions =
        std::make_unique<FramebufferObjectFunctions>(std::move(functions).value());
    return facts;
}

Outcome<WindowWithContext> openWindowWithContext(bool offscreen, const std::string &title,
                                                 int width, int height, std::uint32_t windowFlags,
                                                 const std::string &windowKind) {
    if (Outcome<void> started = startVideo(offscreen); !started) {
        return Failure{started.error()};
    }
    WindowWithContext made;
    const char *driverName = SDL_GetCurrentVideoDriver();
    made.videoDriverName = driverName != nullptr ? driverName : "";
    if (Outcome<void> asked = askForOpenGLES1(); !asked) {
        return Failure{asked.error()};
    }
    made.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   width, height, windowFlags | SDL_WINDOW_OPENGL);
    if (made.window == nullptr) {
        return sdlFailure("creating " + windowKind + " on the " + made.videoDriverName +
                          " video driver");
    }
    // From its first window on, the display is the program's to watch.
    DisplayConnection::watch(made.window);
    auto fail = [&made](Failure failure) {
        if (made.context != nullptr) {
            SDL_GL_DeleteContext(made.context);
        }
        if (DisplayConnection::forget(made.window)) {
            SDL_DestroyWindow(made.window);
        }
        return failure;
    };
    made.context = SDL_GL_CreateContext(made.window);
    if (made.context == nullptr) {
        return fail(sdlFailure("creating an OpenGL ES 1.1 context on the " + made.videoDriverName +
                               " video driver"));
    }
    if (SDL_GL_MakeCurrent(made.window, made.context) != 0) {
        return fail(sdlFailure("making the OpenGL ES context current"));
    }
    Outcome<ContextFacts> facts = ContextFacts::ofCurrentContext(made.videoDriverName);
    if (!facts) {
        return fail(Failure{facts.error()});
    }
    made.facts = std::move(facts).value();
    return made;
}

} // namespace platform::sdlgl
