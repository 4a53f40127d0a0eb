// Frame pacing of native windows on a grid of the display's refresh intervals.
#include "platform/ui/FramePacer.h"

#include <algorithm>

namespace platform::ui {

FramePacer::FramePacer(double refreshRate)
    : _interval(1 / (refreshRate > 0 ? refreshRate : fallbackRate)) {}

double FramePacer::nextFrameStart(std::optional<double> due, double interval, double frameStart,
                                  double presentEnd) {
    const bool onGrid = due && frameStart < *due + interval;
    const double gridTime = onGrid ? *due : frameStart;
    return std::max(gridTime + interval, presentEnd);
}

double FramePacer::frameDone(double frameStart, double presentEnd) {
    _due = nextFrameStart(_due, _interval, frameStart, presentEnd);
    return *_due;
}

} // namespace platform::ui
