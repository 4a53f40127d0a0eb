// A program's window surface and its frames as PNG files.
#include "platform/gl/ProgramSurface.h"

#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/StandardOutput.h"
#include "platform/gl/DisplayConnection.h"
#include "platform/gl/HeadlessGLContext.h"
#include "platform/gl/NativeGLSurface.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/gl/RendererDriverMemory.h"
#include "platform/image/PngFile.h"
#include "platform/log/SystemLog.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace platform {
namespace {

// Says, as running out of memory is said (OutOfMemory.h), that the renderer's driver found no
// room to load, when that is why there is no context: whether it did. Offscreen, the same
// driver would find no more room.
bool saidRendererWithoutMemory(const char *program) {
    const std::optional<std::string> why = rendererDriverWithoutMemory();
    if (why) {
        std::fprintf(stderr, "%s: out of memory: the renderer's driver cannot be loaded (%s)\n",
                     program, why->c_str());
    }
    return why.has_value();
}

} // namespace

std::unique_ptr<GLSurface> ProgramSurface::open(const char *program, const char *title, int width,
                                                int height, bool &headless, SurfaceSize minimum) {
    if (std::int64_t{width} * height > mostPixels) {
        std::fprintf(stderr,
                     "%s: a surface of %dx%d pixels is larger than the %lld pixels (4096x4096) "
                     "a picture may have; choose a smaller size or scale\n",
                     program, width, height, static_cast<long long>(mostPixels));
        return nullptr;
    }
    headless = headless || !HeadlessGLContext::displayAvailable();
    if (!headless) {
        if (Outcome<void> display = DisplayConnection::open(); !display) {
            systemLogAndStandardError(LogLevel::warning, "%s: %s; drawing offscreen", program,
                                      display.error().c_str());
            headless = true;
        }
    }
    if (!headless) {
        auto native = NativeGLSurface::open(title, width, height, minimum);
        if (native) {
            return std::move(native).value();
        }
        // The display lost, or a signal come, while the window was being made: the program
        // ends rather than draw offscreen.
        if (!DisplayConnection::stillThere() || EndingSignals::told() ||
            saidRendererWithoutMemory(program)) {
            return nullptr;
        }
        std::fprintf(stderr, "%s: no window (%s); rendering offscreen\n", program,
                     native.error().c_str());
        headless = true;
    }
    auto offscreen = OffscreenGLSurface::open(width, height);
    if (!offscreen) {
        if (!saidRendererWithoutMemory(program)) {
            std::fprintf(stderr, "%s: no OpenGL ES context: %s\n", program,
                         offscreen.error().c_str());
        }
        return nullptr;
    }
    return std::move(offscreen).value();
}

bool ProgramSurface::writeFrame(const char *program, GLSurface &surface, const std::string &path) {
    auto pixels = surface.readPixels();
    Outcome<void> written = pixels ? PngFile::write(path, pixels.value()) : Failure{pixels.error()};
    if (!written) {
        std::fprintf(stderr, "%s: %s not written: %s\n", program, path.c_str(),
                     written.error().c_str());
        return false;
    }
    // Whoever waits for the picture learns of it by its path alone.
    if (const int error = printLine(path); error != 0) {
        std::fprintf(stderr, "%s: %s written, but its path cannot be written: %s\n", program,
                     path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

} // namespace platform
