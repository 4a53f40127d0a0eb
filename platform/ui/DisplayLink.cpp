// Display links: registration with their window and the frame-interval count.
#include "platform/ui/DisplayLink.h"

#include "platform/ui/Window.h"

#include <algorithm>
#include <cassert>

namespace platform::ui {

DisplayLink::DisplayLink(Window &window, Callback callback)
    : _window(&window), _callback(std::move(callback)) {
    assert(_callback);
    // From here, the window calls frame on each of its frames until invalidate removes the link.
    window.addDisplayLink(this);
}

DisplayLink::~DisplayLink() {
    // After this, the window cannot call into a link that is gone; for an already invalidated link
    // this does nothing.
    invalidate();
}

void DisplayLink::setFrameInterval(int interval) {
    _frameInterval = std::max(interval, 1);
    // Restarting the count makes the new interval start now: with 3, the callback fires on the
    // third frame after this call.
    _framesSinceFired = 0;
}

void DisplayLink::invalidate() {
    if (_window != nullptr) {
        _window->removeDisplayLink(this);
        _window = nullptr;
    }
}

void DisplayLink::frame(double timestamp) {
    if (_paused || _window == nullptr) {
        return;
    }
    // The count rises before the comparison: with an interval of 2, the first frame makes 1 and
    // returns, and the second makes 2 and fires.
    if (++_framesSinceFired < static_cast<std::uint64_t>(_frameInterval)) {
        return;
    }
    _framesSinceFired = 0;
    _timestamp = timestamp;
    _callback(*this);
}

} // namespace platform::ui
