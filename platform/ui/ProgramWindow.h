// The window of a small program (the scene window, the GPS distance screen) shown on screen
// until it is closed.
#pragma once

namespace platform {
class RunLoop;
}

namespace platform::ui {

class Window;

// Draws the window's frames on the loop until the window is closed or something stops the loop.
void showUntilClosed(RunLoop &loop, Window &window);

} // namespace platform::ui
