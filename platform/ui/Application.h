// The application's side of the windows: which window is key, the windows in their levels,
// the idle timer, the memory warning passed on to every controller on screen, and the life
// cycle told to the delegate (ApplicationDelegate.h says when each move happens). Windows of
// a higher level show above those of a lower one; among equals, the one made key last is on
// top. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {
class ApplicationState;
class NotificationCenter;
} // namespace platform

namespace platform::ui {

class ApplicationDelegate;
class ViewController;
class Window;

class Application {
public:
    static constexpr const char *didReceiveMemoryWarningNotification =
        "UIApplicationDidReceiveMemoryWarningNotification";
    // Posted after the delegate heard of the move. Resigning comes before every move to the
    // background and before termination, so a screen that keeps unsaved work can store it
    // there before the delegate may end the process.
    static constexpr const char *willResignActiveNotification =
        "UIApplicationWillResignActiveNotification";
    static constexpr const char *willTerminateNotification =
        "UIApplicationWillTerminateNotification";
    // Window levels as the calling code compares them.
    static constexpr double normalLevel = 0;
    static constexpr double statusBarLevel = 1000;
    static constexpr double alertLevel = 2000;

    // Posts to the centre, which must outlive the application. idleTimer switches the
    // desktop's screen saver (on: the screen may blank when idle). The moves to the
    // background and back go through the process's state (ApplicationState::shared()), or
    // through the one given, which must outlive the application.
    Application(NotificationCenter &center, std::function<void(bool enabled)> idleTimer);
    Application(NotificationCenter &center, std::function<void(bool enabled)> idleTimer,
                ApplicationState &state);
    // The desktop's screen saver through SDL, for the idle timer.
    static void switchScreenSaver(bool enabled);
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;
    // The native windows show only themselves again.
    ~Application();

    // A window must be removed before it goes. Windows without a surface of their own show as
    // layers of the lowest window that has one (Window::setLayers), which draws them in its
    // frames and passes them their touches; the key window among them takes the keys.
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

    // --- life cycle
    // The delegate (none: the moves still happen and are announced) must outlive the
    // application or be replaced first.
    void setDelegate(ApplicationDelegate *delegate) { _delegate = delegate; }
    ApplicationDelegate *delegate() const { return _delegate; }
    // Tells the delegate of the launch, then makes the application active (unless it is in
    // the background or its window lacks the focus); answers the delegate's answer. Once.
    bool launch();
    // Active: launched, not terminated, in the foreground and with the focus.
    bool isActive() const { return _active; }
    // The native window gained or lost the focus (it has it until told otherwise).
    void setHasFocus(bool focused);
    // Each happens on an actual move only: resigning first when active, then the delegate,
    // then the notification of ApplicationState; coming back, the delegate and the
    // notification, then becoming active.
    void enterBackground();
    void enterForeground();
    bool isInBackground() const;
    ApplicationState &state() const { return _state; }
    // Resigns when active, then tells the delegate; once, and nothing follows it.
    void terminate();
    bool isTerminated() const { return _terminated; }

private:
    struct Entry {
        Window *window;
        double level;
        unsigned long order;
    };

    // Gives the native window its layers after a change of the windows or the key one.
    void updateLayers();
    // Becomes active or resigns when the conditions of isActive() changed.
    void updateActive();
    void setActive(bool active);

    NotificationCenter &_center;
    std::function<void(bool)> _idleTimer;
    ApplicationState &_state;
    ApplicationDelegate *_delegate = nullptr;
    bool _launched = false;
    bool _focused = true;
    bool _active = false;
    bool _terminated = false;
    std::vector<Entry> _windows;
    unsigned long _nextOrder = 0;
    Window *_key = nullptr;
    bool _idleTimerDisabled = false;
};

} // namespace platform::ui
