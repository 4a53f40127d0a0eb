// The window of a small program (the scene window, the GPS distance screen): a native window's
// surface unless the program runs headless, an offscreen one otherwise, and the frame written
// as a PNG file. Failures are said on stderr after the program's name.
#pragma once

#include "platform/gl/GLSurface.h"

#include <memory>
#include <string>

namespace platform {
class RunLoop;
}

namespace platform::ui {

class Window;

// A native window titled title unless headless. When no native window can be opened it says
// so, sets headless and falls back to an offscreen surface; null when neither can be had.
std::unique_ptr<GLSurface> openProgramSurface(const std::string &program, const std::string &title,
                                              int width, int height, bool &headless);

// Reads the window's last frame back into a PNG file and prints the file's path on stdout;
// false when the frame cannot be read or written.
bool writeWindowFrame(const std::string &program, Window &window, const std::string &path);

// Draws the window's frames on the loop until the window is closed or something stops the loop.
void showUntilClosed(RunLoop &loop, Window &window);

} // namespace platform::ui
