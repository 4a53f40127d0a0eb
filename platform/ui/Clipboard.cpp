#include "platform/ui/Clipboard.h"

#include "platform/log/SystemLog.h"
#include "platform/ui/XClipboardReader.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>

namespace platform::ui {

namespace {

// How long a paste waits for the clipboard's owner, at its start and between pieces.
constexpr std::chrono::milliseconds ownerPatience{5000};

std::string &ownClipboard() {
    static std::string text;
    return text;
}

bool desktopClipboard() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// SDL's connection to the X display of the window with the keys; null under another driver,
// or with no window taking keys.
Display *sdlDisplay() {
    SDL_Window *window = SDL_GetKeyboardFocus();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

// The clipboard's owner, asked over SDL's connection: after what SDL has asked of the server.
::Window clipboardOwner(Display *display) {
    return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
}

// The owner of the clipboard since the program last copied: SDL serves that text itself, and
// the main thread, waiting for an answer from it, could not give one.
::Window &ownCopy() {
    static ::Window owner = 0;
    return owner;
}

} // namespace

std::string clipboardText() {
    if (!desktopClipboard()) {
        return ownClipboard();
    }
    if (Display *display = sdlDisplay()) {
        const ::Window owner = clipboardOwner(display);
        if (owner == 0) {
            return {};
        }
        if (owner != ownCopy()) {
            XClipboardReading reading = readXClipboard(ownerPatience, clipboardLimit);
            if (!reading.failure.empty()) {
                systemLog(LogLevel::warning, "nothing pasted: %s", reading.failure.c_str());
            }
            return reading.text.value_or(std::string());
        }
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
    if (Display *display = sdlDisplay()) {
        ownCopy() = clipboardOwner(display);
    }
}

} // namespace platform::ui
