// When a window's next frame may begin, after a present that returned at once, early, on the
// refresh or late: never sooner than a refresh interval after the frame before, on a grid that
// holds while the frames keep coming.
#include "platform/ui/FramePacer.h"

#include <gtest/gtest.h>

#include <optional>

using platform::ui::FramePacer;

namespace {

struct PacingRow {
    const char *name;
    std::optional<double> due; // the grid time the frame was due at
    double frameStart;
    double presentEnd;
    double nextStart;
};

// At 50 Hz: an interval of 20 ms.
constexpr double interval = 0.02;

TEST(FramePacerTest, TheNextFrameBeginsAnIntervalOnTheGridAndNotBeforeThePresentEnded) {
    const PacingRow rows[] = {
        {"the first frame, its present back at once", std::nullopt, 10.000, 10.001, 10.020},
        {"on time, back at once", 10.020, 10.020, 10.021, 10.040},
        // The run loop came 5 ms late: the next frame still comes on the grid.
        {"begun late, the grid holds", 10.020, 10.025, 10.026, 10.040},
        // A copy that took a third or most of the interval is no wait for the refresh.
        {"back early, after a third of the interval", 10.020, 10.020, 10.027, 10.040},
        {"back early, after most of the interval", 10.020, 10.020, 10.039, 10.040},
        {"back on the refresh", 10.020, 10.021, 10.040, 10.040},
        // A missed refresh: the frames go on from the present's end.
        {"back late, past the next refresh", 10.020, 10.020, 10.050, 10.050},
        {"begun more than an interval late", 10.020, 10.045, 10.046, 10.065},
        {"after a pause", 10.020, 12.000, 12.001, 12.020},
    };
    for (const PacingRow &row : rows) {
        EXPECT_NEAR(FramePacer::nextFrameStart(row.due, interval, row.frameStart, row.presentEnd),
                    row.nextStart, 1e-9)
            << row.name;
    }
}

// Frames whose presents all come back after 7 ms of a 20 ms interval: one every 20 ms, each
// begun when the one before allowed.
TEST(FramePacerTest, FramesThatKeepComingStayOnTheGrid) {
    FramePacer pacer(50);
    double start = 3.0;
    for (int frame = 0; frame < 5; ++frame) {
        const double next = pacer.frameDone(start, start + 0.007);
        EXPECT_NEAR(next, 3.0 + (frame + 1) * interval, 1e-9) << frame;
        ASSERT_TRUE(pacer.nextFrame());
        EXPECT_EQ(*pacer.nextFrame(), next);
        start = next;
    }
}

TEST(FramePacerTest, AnUnknownRefreshRateIsTakenAsSixty) {
    for (const double unknown : {0.0, -1.0}) {
        EXPECT_DOUBLE_EQ(FramePacer(unknown).interval(), 1.0 / 60) << unknown;
    }
    EXPECT_DOUBLE_EQ(FramePacer(75).interval(), 1.0 / 75);
}

} // namespace
