// SDL event routing to windows and to the application state.
#include "platform/ui/SdlWindowEvents.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <optional>

namespace platform::ui {
namespace {

// The mouse's touch source: above every finger number.
constexpr std::uint64_t mouseSource = ~std::uint64_t{0};

// Editing keys; selecting all and the clipboard's with the control (or command) key held, and
// the desktop's other paste key with the shift key.
constexpr std::pair<SDL_Keycode, Key> plainKeys[] = {
    {SDLK_RETURN, Key::enter},        {SDLK_KP_ENTER, Key::enter},
    {SDLK_BACKSPACE, Key::backspace}, {SDLK_DELETE, Key::deleteForward},
    {SDLK_LEFT, Key::left},           {SDLK_RIGHT, Key::right},
    {SDLK_HOME, Key::home},           {SDLK_END, Key::end},
    {SDLK_ESCAPE, Key::escape},
};
constexpr std::pair<SDL_Keycode, Key> commandKeys[] = {
    {SDLK_c, Key::copy}, {SDLK_x, Key::cut}, {SDLK_v, Key::paste}, {SDLK_a, Key::selectAll}};
constexpr std::pair<SDL_Keycode, Key> shiftKeys[] = {{SDLK_INSERT, Key::paste}};

// A click into a window gives it the keys. A window manager does that itself; without one (a
// bare X server) the focus stays wherever it was, and typed keys never reach the window.
void takeKeyboardFocus(std::uint32_t windowId) {
    SDL_Window *native = SDL_GetWindowFromID(windowId);
    if (native != nullptr && SDL_GetKeyboardFocus() != native) {
        SDL_SetWindowInputFocus(native);
    }
}

} // namespace

SdlWindowEvents::SdlWindowEvents(RunLoop &loop, ApplicationState &application)
    : _loop(loop), _application(application),
      _handler(loop.addEventHandler([this](const SDL_Event &event) { handle(event); })) {
    // A click is a touch also when it gives the window the focus. SDL drops a press it reads
    // within a few milliseconds of the window's focus: every click that brings the window
    // forward under a click-to-focus window manager, and the clicks made as the window appears
    // while a slow start has read none of its events yet (read together with the focus).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

SdlWindowEvents::SdlWindowEvents(RunLoop &loop, Application &application)
    : SdlWindowEvents(loop, application.state()) {
    _lifeCycle = &application;
}

SdlWindowEvents::~SdlWindowEvents() {
    _loop.remove(_handler);
}

void SdlWindowEvents::addWindow(Window &window) {
    if (std::find(_windows.begin(), _windows.end(), &window) == _windows.end()) {
        _windows.push_back(&window);
    }
    // The input method composes text only while a view takes it.
    window.setOnTextInput([](bool taking) {
        if (taking) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    });
}

void SdlWindowEvents::removeWindow(Window &window) {
    std::erase(_windows, &window);
    window.setOnTextInput(nullptr);
    if (window.surface() != nullptr) {
        _minimised.erase(window.surface()->sdlWindowId());
    }
}

Window *SdlWindowEvents::windowWithId(std::uint32_t id) const {
    const auto found = std::find_if(_windows.begin(), _windows.end(), [id](Window *window) {
        return window->surface() != nullptr && window->surface()->sdlWindowId() == id;
    });
    if (found != _windows.end()) {
        return *found;
    }
    // Events of touch devices that belong to no window go to the only one there is.
    return id == 0 && _windows.size() == 1 ? _windows.front() : nullptr;
}

void SdlWindowEvents::handle(const SDL_Event &event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        handleMouse(event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        handleFinger(event);
        break;
    case SDL_MOUSEWHEEL:
        handleWheel(event);
        break;
    case SDL_KEYDOWN:
        handleKey(event);
        break;
    case SDL_TEXTINPUT:
        if (Window *window = windowWithId(event.text.windowID)) {
            window->handleText(event.text.text);
        }
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event);
        break;
    case SDL_APP_DIDENTERBACKGROUND:
        enterBackground();
        break;
    case SDL_APP_WILLENTERFOREGROUND:
        enterForeground();
        break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        if (_lifeCycle != nullptr) {
            _lifeCycle->terminate();
        }
        break;
    default:
        break;
    }
}

void SdlWindowEvents::enterBackground() {
    for (Window *window : _windows) {
        window->cancelAllTouches(_loop.now());
    }
    _mouseDown = false;
    _fingers.clear();
    if (_lifeCycle != nullptr) {
        _lifeCycle->enterBackground();
    } else {
        _application.enterBackground();
    }
}

void SdlWindowEvents::enterForeground() {
    if (_lifeCycle != nullptr) {
        _lifeCycle->enterForeground();
    } else {
        _application.enterForeground();
    }
}

void SdlWindowEvents::handleWindowEvent(const SDL_Event &event) {
    Window *const window = windowWithId(event.window.windowID);
    if (window == nullptr) {
        return;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        window->setSize(
            {event.window.data1 / window->scale(), event.window.data2 / window->scale()});
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        window->setNeedsDisplay();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (_lifeCycle != nullptr) {
            _lifeCycle->setHasFocus(true);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        window->cancelAllTouches(_loop.now());
        _mouseDown = false;
        if (_lifeCycle != nullptr) {
            _lifeCycle->setHasFocus(false);
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        _minimised.insert(event.window.windowID);
        if (_minimised.size() == _windows.size()) {
            enterBackground();
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        _minimised.erase(event.window.windowID);
        enterForeground();
        window->setNeedsDisplay();
        break;
    default:
        break;
    }
}

void SdlWindowEvents::handleMouse(const SDL_Event &event) {
    // Which of the three events it is decides which member of the union holds the fields.
    const bool motion = event.type == SDL_MOUSEMOTION;
    const std::uint32_t which = motion ? event.motion.which : event.button.which;
    if (which == SDL_TOUCH_MOUSEID) {
        return; // made up from a finger, which arrives as itself
    }
    if (!motion && event.button.button != SDL_BUTTON_LEFT) {
        return;
    }
    Window *const window = windowWithId(motion ? event.motion.windowID : event.button.windowID);
    if (window == nullptr) {
        return;
    }
    const double x = motion ? event.motion.x : event.button.x;
    const double y = motion ? event.motion.y : event.button.y;
    const std::vector<Window::TouchInput> input{
        {mouseSource, {x / window->scale(), y / window->scale()}}};
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        takeKeyboardFocus(event.button.windowID);
        _mouseDown = true;
        window->handleTouches(Touch::Phase::began, input, _loop.now());
    } else if (event.type == SDL_MOUSEBUTTONUP) {
        if (_mouseDown) {
            _mouseDown = false;
            window->handleTouches(Touch::Phase::ended, input, _loop.now());
        }
    } else if (_mouseDown) {
        window->handleTouches(Touch::Phase::moved, input, _loop.now());
    }
}

void SdlWindowEvents::handleKey(const SDL_Event &event) {
    Window *const window = windowWithId(event.key.windowID);
    if (window == nullptr) {
        return;
    }
    const bool command = (event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
    std::optional<Key> key;
    for (const auto &[sym, meaning] : plainKeys) {
        key = sym == event.key.keysym.sym ? std::optional(meaning) : key;
    }
    for (const auto &[sym, meaning] : commandKeys) {
        key = command && sym == event.key.keysym.sym ? std::optional(meaning) : key;
    }
    for (const auto &[sym, meaning] : shiftKeys) {
        key = shift && sym == event.key.keysym.sym ? std::optional(meaning) : key;
    }
    if (key) {
        window->handleKey(*key);
    }
}

SDL_Event SdlWindowEvents::keyDown(Key key, std::uint32_t windowId) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = windowId;
    event.key.state = SDL_PRESSED;
    for (const auto &[sym, meaning] : plainKeys) {
        if (meaning == key) {
            event.key.keysym.sym = sym;
            return event;
        }
    }
    for (const auto &[sym, meaning] : commandKeys) {
        if (meaning == key) {
            event.key.keysym.sym = sym;
            event.key.keysym.mod = KMOD_LCTRL;
        }
    }
    return event;
}

void SdlWindowEvents::handleWheel(const SDL_Event &event) {
    const SDL_MouseWheelEvent &wheel = event.wheel;
    Window *const window = windowWithId(wheel.windowID);
    if (window == nullptr || wheel.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    // A notch scrolls a line's worth; turning the wheel away from the user shows what lies
    // above, whichever way the system reports it.
    constexpr double pointsPerNotch = 40;
    const double flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    window->handleWheel({wheel.mouseX / window->scale(), wheel.mouseY / window->scale()},
                        wheel.preciseX * flip * pointsPerNotch,
                        -wheel.preciseY * flip * pointsPerNotch);
}

void SdlWindowEvents::handleFinger(const SDL_Event &event) {
    const SDL_TouchFingerEvent &finger = event.tfinger;
    if (finger.touchId == SDL_MOUSE_TOUCHID) {
        return; // made up from the mouse, which arrives as itself
    }
    Window *const window = windowWithId(finger.windowID);
    if (window == nullptr) {
        return;
    }
    const std::pair<std::int64_t, std::int64_t> key{finger.touchId, finger.fingerId};
    const Point location{finger.x * window->size().width, finger.y * window->size().height};
    if (event.type == SDL_FINGERDOWN) {
        const std::uint64_t source = _nextFingerSource++;
        _fingers[key] = source;
        window->handleTouches(Touch::Phase::began, {{source, location}}, _loop.now());
        return;
    }
    const auto known = _fingers.find(key);
    if (known == _fingers.end()) {
        return;
    }
    const std::uint64_t source = known->second;
    if (event.type == SDL_FINGERUP) {
        _fingers.erase(known);
        window->handleTouches(Touch::Phase::ended, {{source, location}}, _loop.now());
    } else {
        window->handleTouches(Touch::Phase::moved, {{source, location}}, _loop.now());
    }
}

} // namespace platform::ui
