/*
 * Keeps the windows as entries of level and insertion order, sorts them bottom-up on demand, and
 * after each change hands the lowest window with a native surface the windows it must draw as
 * layers. Whether the application is active is derived from four conditions in updateActive:
 * launched, not terminated, focused and in the foreground. Only setActive tells the delegate and
 * posts the resign notification, and only when the value flips. Moves to the background and back
 * go through the ApplicationState, which records each move only after the delegate has heard of
 * it.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cassert>

namespace platform::ui {

Application::Application(NotificationCenter &center, std::function<void(bool)> idleTimer)
    : Application(center, std::move(idleTimer), ApplicationState::shared()) {}

Application::Application(NotificationCenter &center, std::function<void(bool)> idleTimer,
                         ApplicationState &state)
    : _center(center), _idleTimer(std::move(idleTimer)), _state(state) {}

Application::~Application() {
    for (const Entry &entry : _windows) {
        // Native windows are given an empty layer list so they draw only themselves again.
        if (entry.window->surface() != nullptr) {
            entry.window->setLayers({}, nullptr);
        }
    }
}

void Application::switchScreenSaver(bool enabled) {
    if (enabled) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

void Application::addWindow(Window &window, double level) {
    // Removing first gives a re-added window the highest order number, which moves it to the top
    // of its level.
    std::erase_if(_windows, [&window](const Entry &entry) { return entry.window == &window; });
    _windows.push_back({&window, level, _nextOrder++});
    updateLayers();
}

void Application::removeWindow(Window &window) {
    std::erase_if(_windows, [&window](const Entry &entry) { return entry.window == &window; });
    // The key is cleared so that no host hands keys to a window that is no longer listed.
    if (_key == &window) {
        _key = nullptr;
    }
    if (window.surface() != nullptr) {
        window.setLayers({}, nullptr);
    }
    updateLayers();
}

void Application::updateLayers() {
    const std::vector<Window *> bottomUp = windows();
    Window *host = nullptr;
    std::vector<Window *> layers;
    for (Window *window : bottomUp) {
        // Surface-less windows always join the list, and so does the first native window, which
        // becomes the host; for [A none, B native, C none, D native], the layers are A, B, C with
        // host B, and D is left to itself.
        if (window->surface() == nullptr || host == nullptr) {
            layers.push_back(window);
        }
        if (window->surface() != nullptr && host == nullptr) {
            host = window;
        }
    }
    if (host == nullptr) {
        return;
    }
    // Windows below the native one draw first and are covered where it is opaque.
    const bool keyAmongLayers = std::find(layers.begin(), layers.end(), _key) != layers.end();
    // A host with only itself in the list gets no layers, and the key goes to the host only when
    // the key window is among the layers.
    host->setLayers(layers.size() > 1 ? layers : std::vector<Window *>{},
                    layers.size() > 1 && keyAmongLayers ? _key : nullptr);
}

std::vector<Window *> Application::windows() const {
    std::vector<Entry> sorted = _windows;
    // Equal levels fall back to order, so the window added last in a level comes later in the
    // list, which means on top.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry &a, const Entry &b) {
        return a.level != b.level ? a.level < b.level : a.order < b.order;
    });
    std::vector<Window *> windows;
    for (const Entry &entry : sorted) {
        windows.push_back(entry.window);
    }
    return windows;
}

void Application::makeKeyAndVisible(Window &window) {
    const auto found =
        std::find_if(_windows.begin(), _windows.end(),
                     [&window](const Entry &entry) { return entry.window == &window; });
    // An unknown window goes on the normal level, while a known one keeps its level and moves to
    // the top of it.
    const double level = found != _windows.end() ? found->level : normalLevel;
    _key = &window;
    addWindow(window, level);
}

void Application::setIdleTimerDisabled(bool disabled) {
    if (disabled == _idleTimerDisabled) {
        return;
    }
    _idleTimerDisabled = disabled;
    if (_idleTimer) {
        // The callback gets the opposite value: a disabled idle timer switches the screen saver
        // off.
        _idleTimer(!disabled);
    }
}

void Application::receiveMemoryWarning() {
    if (_delegate != nullptr) {
        _delegate->applicationDidReceiveMemoryWarning(*this);
    }
    for (Window *window : windows()) {
        if (ViewController *root = window->rootViewController()) {
            root->tellDidReceiveMemoryWarning();
        }
    }
    _center.post(Notification{didReceiveMemoryWarningNotification, {}, {}});
}

bool Application::launch() {
    assert(!_launched && "an application launches once");
    _launched = true;
    const bool launched =
        _delegate == nullptr || _delegate->applicationDidFinishLaunchingWithOptions(*this);
    // The delegate answers before the application becomes active, and launch returns its answer
    // even when it is false.
    updateActive();
    return launched;
}

void Application::setHasFocus(bool focused) {
    _focused = focused;
    updateActive();
}

bool Application::isInBackground() const {
    return _state.isInBackground();
}

void Application::enterBackground() {
    if (_terminated || _state.isInBackground()) {
        return;
    }
    // Resigning comes before the delegate hears of the move and before the state records it.
    setActive(false);
    if (_delegate != nullptr) {
        _delegate->applicationDidEnterBackground(*this);
    }
    _state.enterBackground();
}

void Application::enterForeground() {
    if (_terminated || !_state.isInBackground()) {
        return;
    }
    if (_delegate != nullptr) {
        _delegate->applicationWillEnterForeground(*this);
    }
    // The state must record the foreground before updateActive reads it.
    _state.enterForeground();
    updateActive();
}

void Application::terminate() {
    if (_terminated) {
        return;
    }
    // The flag is set before setActive, so any later updateActive keeps the application inactive.
    _terminated = true;
    setActive(false);
    if (_delegate != nullptr) {
        _delegate->applicationWillTerminate(*this);
    }
    _center.post(Notification{willTerminateNotification, {}, {}});
}

void Application::updateActive() {
    setActive(_launched && !_terminated && _focused && !_state.isInBackground());
}

void Application::setActive(bool active) {
    if (active == _active) {
        return;
    }
    _active = active;
    if (_delegate != nullptr) {
        if (active) {
            _delegate->applicationDidBecomeActive(*this);
        } else {
            _delegate->applicationWillResignActive(*this);
        }
    }
    // Only resigning is posted; becoming active reaches the delegate alone.
    if (!active) {
        _center.post(Notification{willResignActiveNotification, {}, {}});
    }
}

} // namespace platform::ui
