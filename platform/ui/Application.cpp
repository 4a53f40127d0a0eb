#include "platform/ui/Application.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace platform::ui {

Application::Application(NotificationCenter &center, std::function<void(bool)> idleTimer)
    : _center(center), _idleTimer(std::move(idleTimer)) {}

void Application::switchScreenSaver(bool enabled) {
    if (enabled) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

void Application::addWindow(Window &window, double level) {
    removeWindow(window);
    _windows.push_back({&window, level, _nextOrder++});
}

void Application::removeWindow(Window &window) {
    std::erase_if(_windows, [&window](const Entry &entry) { return entry.window == &window; });
    if (_key == &window) {
        _key = nullptr;
    }
}

std::vector<Window *> Application::windows() const {
    std::vector<Entry> sorted = _windows;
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
    const double level = found != _windows.end() ? found->level : normalLevel;
    addWindow(window, level);
    _key = &window;
}

void Application::setIdleTimerDisabled(bool disabled) {
    if (disabled == _idleTimerDisabled) {
        return;
    }
    _idleTimerDisabled = disabled;
    if (_idleTimer) {
        _idleTimer(!disabled);
    }
}

void Application::receiveMemoryWarning() {
    for (Window *window : windows()) {
        if (ViewController *root = window->rootViewController()) {
            root->tellDidReceiveMemoryWarning();
        }
    }
    _center.post(Notification{didReceiveMemoryWarningNotification, {}, {}});
}

} // namespace platform::ui
