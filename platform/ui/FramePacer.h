// When a native window's next frame may begin. A surface whose present waits for the display's
// refresh paces the frames by itself; one whose present returns at once (a driver that ignores
// the swap interval, a virtual X server) would draw as fast as the processor goes, so its frames
// are held to the display's refresh rate instead, on a grid of refresh intervals while they
// keep coming. A present that took a good part of an interval is taken to have waited.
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
    // When the next frame may begin, after one that began at frameStart and whose present ran
    // from presentStart to presentEnd (seconds on one clock). waitsForRefresh: whether the
    // surface says its present waits.
    double frameDone(double frameStart, double presentStart, double presentEnd,
                     bool waitsForRefresh);
    // The time from which a frame may begin; none: at once.
    std::optional<double> nextFrame() const { return _due; }

private:
    double _interval;
    std::optional<double> _due;
};

} // namespace platform::ui
