// The application's side of the windows: which window is key, the windows in their levels,
// the idle timer, and the memory warning passed on to every controller on screen. Windows of
// a higher level show above those of a lower one; among equals, the one made key last is on
// top. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {
class NotificationCenter;
}

namespace platform::ui {

class ViewController;
class Window;

class Application {
public:
    static constexpr const char *didReceiveMemoryWarningNotification =
        "UIApplicationDidReceiveMemoryWarningNotification";
    // Window levels as the calling code compares them.
    static constexpr double normalLevel = 0;
    static constexpr double statusBarLevel = 1000;
    static constexpr double alertLevel = 2000;

    // Posts to the centre, which must outlive the application. idleTimer switches the
    // desktop's screen saver (on: the screen may blank when idle).
    Application(NotificationCenter &center, std::function<void(bool enabled)> idleTimer);
    // The desktop's screen saver through SDL, for the idle timer.
    static void switchScreenSaver(bool enabled);
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    // A window must be removed before it goes.
    void addWindow(Window &window, double level = normalLevel);
    void removeWindow(Window &window);
    // The windows from the bottom up.
    std::vector<Window *> windows() const;
    Window *keyWindow() const { return _key; }
    // Makes the window key and puts it on top of its level.
    void makeKeyAndVisible(Window &window);

    bool isIdleTimerDisabled() const { return _idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);

    // Every controller on screen (the windows' root controllers, the children they show and
    // what they present) hears didReceiveMemoryWarning, then the notification is posted.
    void receiveMemoryWarning();

private:
    struct Entry {
        Window *window;
        double level;
        unsigned long order;
    };

    NotificationCenter &_center;
    std::function<void(bool)> _idleTimer;
    std::vector<Entry> _windows;
    unsigned long _nextOrder = 0;
    Window *_key = nullptr;
    bool _idleTimerDisabled = false;
};

} // namespace platform::ui
