// What a program that shows a scene needs of its surface: a native window, or an offscreen one
// when it runs headless or no window can be opened; and its frames written as PNG files. Errors
// go to stderr as one line starting with the program's name.
#pragma once

#include "platform/gl/GLSurface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct ProgramSurface {
    // The most pixels a program's surface may have: a window of 4096 x 4096 points, the largest
    // the programs' options take, at scale 1. The renderer keeps several buffers of that size
    // (colour, depth, each view's layer, the frame read back and its picture), so this already
    // takes about a gigabyte and seconds a frame; the larger sizes that the options times the
    // scale reach would take tens of gigabytes and minutes before the machine gives out. The
    // renderer's own limit on a side is checked where the buffers are made.
    static constexpr std::int64_t mostPixels = std::int64_t{4096} * 4096;

    // A native window unless `headless`, which becomes true when no display is named, when the
    // display cannot be opened (said once, on stderr and in the log: "instrument: cannot open
    // the display :77: Connection refused; drawing offscreen") or when no window can be opened
    // (said on stderr); null when not even an offscreen surface can be had (said on stderr: as
    // running out of memory, "instrument: out of memory: the renderer's driver cannot be loaded
    // (...)", where the renderer's driver found no room to load), when the size has more pixels
    // than mostPixels (said on stderr), or when the program was told to end (its display lost, a
    // signal) while its window was being made. A native window cannot be made
    // smaller than `minimum` from the moment it shows.
    static std::unique_ptr<GLSurface> open(const char *program, const char *title, int width,
                                           int height, bool &headless, SurfaceSize minimum = {});
    // The surface's last frame into the PNG file, whose path is then printed on stdout; false,
    // said on stderr, when either cannot be written.
    static bool writeFrame(const char *program, GLSurface &surface, const std::string &path);
};

} // namespace platform
