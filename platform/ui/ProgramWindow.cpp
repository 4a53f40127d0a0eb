// Surfaces and frame files of small programs.
#include "platform/ui/ProgramWindow.h"

#include "platform/foundation/RunLoop.h"
#include "platform/gl/NativeGLSurface.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/image/PngFile.h"
#include "platform/ui/Window.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace platform::ui {

std::unique_ptr<GLSurface> openProgramSurface(const std::string &program, const std::string &title,
                                              int width, int height, bool &headless) {
    if (!headless) {
        auto native = NativeGLSurface::open(title, width, height);
        if (native) {
            return std::move(native).value();
        }
        std::fprintf(stderr, "%s: no window (%s); rendering offscreen\n", program.c_str(),
                     native.error().c_str());
        headless = true;
    }
    auto offscreen = OffscreenGLSurface::open(width, height);
    if (!offscreen) {
        std::fprintf(stderr, "%s: no OpenGL ES context: %s\n", program.c_str(),
                     offscreen.error().c_str());
        return nullptr;
    }
    return std::move(offscreen).value();
}

bool writeWindowFrame(const std::string &program, Window &window, const std::string &path) {
    auto pixels = window.surface()->readPixels();
    Outcome<void> written = pixels ? PngFile::write(path, pixels.value()) : Failure{pixels.error()};
    if (!written) {
        std::fprintf(stderr, "%s: %s not written: %s\n", program.c_str(), path.c_str(),
                     written.error().c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

void showUntilClosed(RunLoop &loop, Window &window) {
    const auto quit = loop.addEventHandler([&loop](const SDL_Event &event) {
        if (event.type == SDL_QUIT) {
            loop.stop();
        }
    });
    window.startFrames(loop);
    loop.run();
    window.stopFrames();
    loop.remove(quit);
}

} // namespace platform::ui
