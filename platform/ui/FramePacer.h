// When a native window's next frame may begin: never more often than the display refreshes,
// whether or not presenting waits for the refresh. A driver may accept the swap interval and
// still return from a present at once, or after a copy that takes a good part of a refresh (a
// virtual X server, a software renderer finishing the frame), so how long a present took tells
// nothing sure about the refresh. The frames keep to a grid of refresh intervals instead, for as
// long as they keep coming: one begins no sooner than an interval after the grid time of the one
// before, and not before the present of the one before has ended. A present that really waits
// for the refresh ends about when the next grid time comes, and its frames follow the refresh;
// one that ends later (a missed refresh, a slow copy) starts the grid again from its end.
#pragma once

#include <optional>

namespace platform::ui {

class FramePacer {
public:
    // Frames a second of the display; zero or less: unknown, taken as fallbackRate.
    static constexpr double fallbackRate = 60;
    explicit FramePacer(double refreshRate = fallbackRate);

    double interval() const { return _interval; }
    // Forgets the grid: the next frame may begin at once.
    void reset() { _due.reset(); }
    // When the next frame may begin, after one that began at frameStart and whose present
    // ended at presentEnd (seconds on one clock).
    double frameDone(double frameStart, double presentEnd);
    // The time from which a frame may begin; none: at once.
    std::optional<double> nextFrame() const { return _due; }

    // The decision itself: when the frame after one may begin, given the grid time that frame
    // was due at (none: it was the first, or came after a pause), the refresh interval, when it
    // began and when its present ended. A frame that began an interval or more after its due
    // time came after a pause and starts a new grid; one that began a little late keeps the
    // grid, so that a turn of the run loop that comes late does not make every later frame late.
    static double nextFrameStart(std::optional<double> due, double interval, double frameStart,
                                 double presentEnd);

private:
    double _interval;
    std::optional<double> _due;
};

} // namespace platform::ui
