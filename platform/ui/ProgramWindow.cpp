// The frame loop of a small program's window.
#include "platform/ui/ProgramWindow.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

#include <SDL2/SDL.h>

namespace platform::ui {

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
