// What the tabs ask of the running program: the application with its windows (the key window),
// the main screen, the status bar, the application delegate's orientation record, the main run
// loop and the notification centre. The shell fills it in at start-up, before the first tab
// loads its view; tests fill in what they use. A missing piece leaves the steps that need it
// undone. Main thread only.
#pragma once

namespace platform {
class NotificationCenter;
class RunLoop;
} // namespace platform

namespace platform::ui {
class Application;
class Screen;
class StatusBar;
} // namespace platform::ui

class InterfaceOrientationRecord;

struct ApplicationTabEnvironment {
    platform::ui::Application *application = nullptr;
    const platform::ui::Screen *screen = nullptr;
    platform::ui::StatusBar *statusBar = nullptr;
    InterfaceOrientationRecord *applicationDelegate = nullptr;
    platform::RunLoop *runLoop = nullptr;
    platform::NotificationCenter *notificationCenter = nullptr;

    // The program's one environment.
    static ApplicationTabEnvironment &current();
};
