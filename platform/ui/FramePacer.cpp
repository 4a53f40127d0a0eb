// Frame pacing of native windows whose present does not wait for the refresh.
#include "platform/ui/FramePacer.h"

namespace platform::ui {

FramePacer::FramePacer(double refreshRate)
    : _interval(1 / (refreshRate > 0 ? refreshRate : fallbackRate)) {}

double FramePacer::frameDone(double frameStart, double presentStart, double presentEnd,
                             bool waitsForRefresh) {
    // A present that waited ends at a refresh: the next frame can start straight away.
    if (waitsForRefresh && presentEnd - presentStart >= _interval / 4) {
        _due.reset();
        return presentEnd;
    }
    // Frames that keep coming stay on the grid of the first one, so that a turn of the run loop
    // that comes a little late does not make every later frame late too; one after a pause, or
    // after a frame that took longer than an interval, starts a new grid.
    const bool onGrid = _due && frameStart < *_due + _interval;
    _due = (onGrid ? *_due : frameStart) + _interval;
    return *_due;
}

} // namespace platform::ui
