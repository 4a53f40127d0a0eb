// One finger (or the mouse) on a window, from the moment it goes down until it lifts or is
// cancelled. The same object stands for the finger in every callback, as the calling code
// compares touches between callbacks. Its previous location is always the location reported
// for it in the callback before, so code that finds a touch by its last known position finds it.
#pragma once

#include "platform/ui/Point.h"

#include <memory>
#include <vector>

namespace platform::ui {

class View;
class Window;

class Touch {
public:
    enum class Phase { began, moved, ended, cancelled };

    Phase phase() const { return _phase; }
    // In the given view's coordinates; a null view means the window's.
    Point locationInView(const View *view) const;
    Point previousLocationInView(const View *view) const;
    // The view that was hit when the touch began; it receives every callback of the touch.
    View *view() const { return _view.get(); }
    Window *window() const { return _window; }
    // Seconds on the time source of the window's run loop.
    double timestamp() const { return _timestamp; }

private:
    friend class Window;

    Phase _phase = Phase::began;
    Point _location;         // window points
    Point _previousLocation; // window points
    std::shared_ptr<View> _view;
    Window *_window = nullptr;
    double _timestamp = 0;
};

using TouchList = std::vector<const Touch *>;

} // namespace platform::ui
