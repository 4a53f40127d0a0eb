// Replays an input script (InputScript.h) on a window as the desktop would deliver it: taps,
// drags, keys, text, focus and the moves to the background and back become SDL events queued
// for the run loop, whose handlers (SdlWindowEvents) take them to the window and the
// application, the same with a native window as headless. Between events the loop turns, so
// that what the program does in reply happens in between, as with a user. A turn of the device
// has no desktop event: the screen takes the orientation, the change is announced and the
// window re-checks its interface orientation. A screenshot is the compositor's next frame.
// "wait ... until tap" counts the releases of the mouse that SDL queues from the desktop, not
// from the player, from the player's making on; "wait ... until loaded" looks at the status
// bar's network activity indicator after every turn of the loop.
//
// Main thread only.
#pragma once

#include "platform/Outcome.h"
#include "platform/ui/InputScript.h"

#include <atomic>
#include <string>

union SDL_Event;

namespace platform {
class NotificationCenter;
class RunLoop;
} // namespace platform

namespace platform::ui {

class Screen;
class StatusBar;
class Window;

class InputScriptPlayer {
public:
    // The loop is the one the window's events are handled on; both must outlive the player.
    InputScriptPlayer(RunLoop &loop, Window &window);
    ~InputScriptPlayer();
    InputScriptPlayer(const InputScriptPlayer &) = delete;
    InputScriptPlayer &operator=(const InputScriptPlayer &) = delete;

    // What "rotate" turns, and where the turn is announced (Screen's notification); without a
    // screen a script that rotates fails at that line.
    void setScreen(Screen *screen, NotificationCenter *center) {
        _screen = screen;
        _center = center;
    }

    // The bar whose network activity indicator tells whether loads are running; without one a
    // script that waits for them fails at that line. It must outlive the player.
    void setStatusBar(const StatusBar *bar) { _statusBar = bar; }

    // Where screenshots with a relative file name go (none: the working folder).
    void setScreenshotFolder(std::string folder) { _screenshotFolder = std::move(folder); }

    // The commands in order; stops at the first that cannot be carried out (a screenshot not
    // written, a turn without a screen) and says which line it was. Stops, with success, once the
    // program has been told to end (EndingSignals).
    Outcome<void> play(const InputScript &script);

private:
    Outcome<void> perform(const InputScript::Command &command);
    // Queues the event and lets the loop take it.
    Outcome<void> deliver(const SDL_Event &event);
    Outcome<void> mouse(unsigned type, Point point);
    Outcome<void> screenshot(const std::string &path);
    Outcome<void> waitForTap(double seconds);
    Outcome<void> waitForLoads(double seconds);
    // SDL's event watch: sees every event queued, on the thread that queues it.
    static int watch(void *player, SDL_Event *event);

    RunLoop &_loop;
    Window &_window;
    Screen *_screen = nullptr;
    NotificationCenter *_center = nullptr;
    const StatusBar *_statusBar = nullptr;
    // Set while the player queues an event of its own.
    std::atomic<bool> _queueing{false};
    // Taps from elsewhere that no wait has taken yet.
    std::atomic<int> _outsideTaps{0};
    std::string _screenshotFolder;
};

} // namespace platform::ui
