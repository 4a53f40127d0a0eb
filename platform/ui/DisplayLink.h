// A callback at every refresh of a window (or every frameInterval-th), the way a view paces
// its drawing. It runs from the window's frames: on a native window those follow the display's
// refresh, offscreen they come from the run loop at a fixed rate or from a test's steps.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::ui {

class Window;

class DisplayLink {
public:
    using Callback = std::function<void(DisplayLink &)>;

    // Runs from the window's next frame on, every frame. The window must outlive the link or
    // invalidate it by going away first.
    DisplayLink(Window &window, Callback callback);
    DisplayLink(const DisplayLink &) = delete;
    DisplayLink &operator=(const DisplayLink &) = delete;
    ~DisplayLink();

    bool isPaused() const { return _paused; }
    void setPaused(bool paused) { _paused = paused; }
    int frameInterval() const { return _frameInterval; }
    // 1 fires at every frame, 2 at every other one, and so on; below 1 counts as 1.
    void setFrameInterval(int interval);
    // Leaves the window for good: the callback never runs again.
    void invalidate();
    bool isValid() const { return _window != nullptr; }

    // The time of the frame the callback runs for, on the run loop's time source.
    double timestamp() const { return _timestamp; }

private:
    friend class Window;
    // One frame of the window; fires when running and the interval's turn has come.
    void frame(double timestamp);

    Window *_window;
    Callback _callback;
    bool _paused = false;
    int _frameInterval = 1;
    std::uint64_t _framesSinceFired = 0;
    double _timestamp = 0;
};

} // namespace platform::ui
