// What the application tells the program about its life. On the desktop the application is
// active while its native window has the focus, goes to the background when every native
// window is minimised (or the system asks) and comes back when one is restored, and
// terminates when its window is closed or the session ends. Every call comes on the main
// thread, in the order the moves happen: resigning before going to the background, becoming
// active after coming back.
#pragma once

namespace platform::ui {

class Application;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Once, before the application first becomes active; the answer is the launch's success.
    virtual bool applicationDidFinishLaunchingWithOptions(Application &) { return true; }
    virtual void applicationDidBecomeActive(Application &) {}
    virtual void applicationWillResignActive(Application &) {}
    virtual void applicationDidEnterBackground(Application &) {}
    virtual void applicationWillEnterForeground(Application &) {}
    // Before the controllers on screen hear the warning and the notification goes out.
    virtual void applicationDidReceiveMemoryWarning(Application &) {}
    // Once, the last call of all.
    virtual void applicationWillTerminate(Application &) {}
};

} // namespace platform::ui
