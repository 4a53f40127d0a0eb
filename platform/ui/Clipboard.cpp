#include "platform/ui/Clipboard.h"

#include <SDL2/SDL.h>

namespace platform::ui {

namespace {

std::string &ownClipboard() {
    static std::string text;
    return text;
}

bool desktopClipboard() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

std::string clipboardText() {
    if (!desktopClipboard()) {
        return ownClipboard();
    }
    char *text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

void setClipboardText(std::string_view text) {
    if (!desktopClipboard()) {
        ownClipboard() = text;
        return;
    }
    SDL_SetClipboardText(std::string(text).c_str());
}

} // namespace platform::ui
