// What a program that shows a scene needs of its surface: a native window, or an offscreen one
// when it runs headless or no window can be opened; and its frames written as PNG files. Errors
// go to stderr as one line starting with the program's name.
#pragma once

#include "platform/gl/GLSurface.h"

#include <memory>
#include <string>

namespace platform {

struct ProgramSurface {
    // A native window unless `headless`, which becomes true when no window can be opened; null
    // when not even an offscreen surface can be had.
    static std::unique_ptr<GLSurface> open(const char *program, const char *title, int width,
                                           int height, bool &headless);
    // The surface's last frame into the PNG file, whose path is then printed on stdout.
    static bool writeFrame(const char *program, GLSurface &surface, const std::string &path);
};

} // namespace platform
