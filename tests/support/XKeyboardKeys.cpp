// Xlib stays in this file: its macros and its Window type would clash with the window tests'
// own names.
#include "tests/support/XKeyboardKeys.h"

#include <X11/Xlib.h>

namespace testsupport {

// Works on its own connection and stops at the first problem. Symbols that already have a key are
// left alone.
std::string giveKeysTo(const std::vector<std::string> &symbolNames) {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return "no display to map keys on";
    }
    int lowest = 0, highest = 0;
    // These are the lowest and highest keycodes the server accepts.
    XDisplayKeycodes(display, &lowest, &highest);
    std::string problem;
    for (const std::string &name : symbolNames) {
        KeySym symbol = XStringToKeysym(name.c_str());
        if (symbol == NoSymbol) {
            problem = "no key symbol is called " + name;
            break;
        }
        if (XKeysymToKeycode(display, symbol) != 0) {
            continue;
        }
        int perKey = 0;
        // The map is read again for each symbol, because a key the previous symbol took is no
        // longer spare. Each keycode has perKey entries.
        KeySym *map = XGetKeyboardMapping(display, static_cast<KeyCode>(lowest),
                                          highest - lowest + 1, &perKey);
        int spare = 0;
        // The search runs from the highest keycode down and takes the first key whose every level
        // is NoSymbol.
        for (int code = highest; code >= lowest && spare == 0 && map != nullptr; --code) {
            bool empty = true;
            for (int level = 0; level < perKey; ++level) {
                empty = empty && map[(code - lowest) * perKey + level] == NoSymbol;
            }
            spare = empty ? code : 0;
        }
        if (map != nullptr) {
            XFree(map);
        }
        if (spare == 0) {
            problem = "no spare key for " + name;
            break;
        }
        // The symbol is bound to that one key at one level. XSync makes the next lookup see it.
        XChangeKeyboardMapping(display, spare, 1, &symbol, 1);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return problem;
}

} // namespace testsupport
