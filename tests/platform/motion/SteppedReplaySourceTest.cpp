// Stepped playback: each step delivers, on the caller's thread, the samples up to its time since
// the recording's first sample; a stream that is not running lets its samples pass unheard.
#include "platform/motion/SteppedReplaySource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::motion::AccelerometerSample;
using platform::motion::HeadingSample;
using platform::motion::SensorRecording;
using platform::motion::SteppedReplaySource;

TEST(SteppedReplaySourceTest, EachStepDeliversTheSamplesUpToItsTime) {
    SensorRecording recording;
    for (const double time : {100.0, 100.02, 100.04, 100.06}) {
        recording.accelerometer.push_back({{0, 0, -1}, time});
    }
    for (const double time : {100.01, 100.03, 100.05, 100.07}) {
        recording.heading.push_back({{30, 0, -40}, 0, 0, 5, time});
    }
    SteppedReplaySource source(recording);
    std::vector<double> accelerations;
    std::vector<double> headings;
    source.startAccelerometerUpdates(0.02, [&](const AccelerometerSample &sample) {
        accelerations.push_back(sample.timestamp);
    });

    source.advanceTo(0.025);
    EXPECT_EQ(accelerations, (std::vector<double>{100.0, 100.02}));
    EXPECT_TRUE(headings.empty());

    // The heading starts late: what was recorded before this step's start is not played.
    source.advanceTo(0.035);
    source.startHeadingUpdates(
        0.02, [&](const HeadingSample &sample) { headings.push_back(sample.timestamp); });
    source.advanceTo(0.065);
    EXPECT_EQ(accelerations, (std::vector<double>{100.0, 100.02, 100.04, 100.06}));
    EXPECT_EQ(headings, (std::vector<double>{100.05}));

    // A stopped stream hears nothing more; a step back delivers nothing again.
    source.stopAccelerometerUpdates();
    source.advanceTo(0.015);
    source.advanceTo(1);
    EXPECT_EQ(accelerations.size(), 4u);
    EXPECT_EQ(headings, (std::vector<double>{100.05, 100.07}));
}

} // namespace
