// Turns SDL's events into what the windows and the application expect: the mouse (left button)
// as one touch, touch-screen fingers as several, each at its window point and delivered
// through the window's hit testing, a press taking the keyboard focus (a press that gives the
// window the focus is a touch too); size changes, exposure and focus loss of native windows; the
// mouse wheel for the view under the pointer; keys and composed text for the first responder, with
// the input method on while one takes text; minimising every window, or the system's request, as a
// move to the background, and restoring one as the move back.
// Given the application, its native focus and its end (the window closed, the session ending) go to
// it too, and the moves to the background and back go through it so that its delegate hears them.
//
// SDL reports window coordinates in pixels of the window's surface (windows are made without
// SDL's high-density scaling) and finger positions from 0 to 1 across the window; both become
// window points here. Mouse events that SDL makes up from fingers, and finger events it makes
// up from the mouse, are dropped so that no touch arrives twice.
#pragma once

#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace platform::ui {

class SdlWindowEvents {
public:
    // Listens to the loop's events from now on; both must outlive this object.
    SdlWindowEvents(RunLoop &loop, ApplicationState &application);
    SdlWindowEvents(RunLoop &loop, Application &application);
    SdlWindowEvents(const SdlWindowEvents &) = delete;
    SdlWindowEvents &operator=(const SdlWindowEvents &) = delete;
    ~SdlWindowEvents();

    // Windows whose surfaces' SDL windows get events; a window must be removed before it goes.
    void addWindow(Window &window);
    void removeWindow(Window &window);

    void handle(const SDL_Event &event);

    // The key press that handle() reads as the key, as a keyboard gives it.
    static SDL_Event keyDown(Key key, std::uint32_t windowId);

private:
    Window *windowWithId(std::uint32_t id) const;
    void handleWindowEvent(const SDL_Event &event);
    void handleMouse(const SDL_Event &event);
    void handleFinger(const SDL_Event &event);
    void handleWheel(const SDL_Event &event);
    void handleKey(const SDL_Event &event);
    void enterBackground();
    void enterForeground();

    RunLoop &_loop;
    ApplicationState &_application;
    Application *_lifeCycle = nullptr;
    std::uint64_t _handler;
    std::vector<Window *> _windows;
    std::set<std::uint32_t> _minimised;
    // Fingers by SDL's touch device and finger ids, under numbers that stay unique for a run.
    std::map<std::pair<std::int64_t, std::int64_t>, std::uint64_t> _fingers;
    std::uint64_t _nextFingerSource = 1;
    bool _mouseDown = false;
};

} // namespace platform::ui
