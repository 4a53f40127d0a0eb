// A session recorded from the simulated device plays back as exactly the recorded samples, at
// their recorded spacing or as fast as they are taken.
#include "platform/motion/ReplaySource.h"

#include "platform/motion/RecordingSource.h"
#include "platform/motion/SimulatedDevice.h"
#include "tests/support/SampleCollector.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform::motion;

namespace {

using testsupport::SampleCollector;

TEST(ReplaySourceTest, ARecordedSessionReplaysToExactlyTheRecordedSamples) {
    testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "session.txt";
    SampleCollector<AccelerometerSample> recordedAccelerations;
    SampleCollector<HeadingSample> recordedHeadings;
    {
        auto writer = SensorRecordingWriter::create(file);
        ASSERT_TRUE(writer);
        auto simulated = std::make_shared<SimulatedDevice>();
        RecordingSource recorder(simulated, simulated, std::move(writer).value());
        recorder.startAccelerometerUpdates(0.002, recordedAccelerations.handler());
        recorder.startHeadingUpdates(0.003, recordedHeadings.handler());
        recordedAccelerations.waitFor(20);
        recordedHeadings.waitFor(10);
        recorder.stopAccelerometerUpdates();
        recorder.stopHeadingUpdates();
    }
    auto recording = SensorRecording::read(file);
    ASSERT_TRUE(recording) << recording.error();
    const size_t accelerations = recording.value().accelerometer.size();
    const size_t headings = recording.value().heading.size();
    ASSERT_GE(accelerations, 20u);

    // The collectors outlive the source, whose thread may still be in a handler after a stop.
    SampleCollector<AccelerometerSample> replayedAccelerations;
    SampleCollector<HeadingSample> replayedHeadings;
    ReplaySource replay(std::move(recording).value(), 0);
    EXPECT_TRUE(replay.isAccelerometerAvailable());
    EXPECT_TRUE(replay.isHeadingAvailable());
    EXPECT_FALSE(replay.isDeviceMotionAvailable());
    EXPECT_FALSE(replay.isLocationServicesEnabled());
    replay.startAccelerometerUpdates(0.02, replayedAccelerations.handler());
    replay.startHeadingUpdates(0.02, replayedHeadings.handler());
    EXPECT_EQ(replayedAccelerations.waitFor(accelerations),
              recordedAccelerations.waitFor(accelerations));
    EXPECT_EQ(replayedHeadings.waitFor(headings), recordedHeadings.waitFor(headings));
}

TEST(ReplaySourceTest, SamplesKeepTheirRecordedSpacing) {
    SensorRecording recording;
    for (int i = 0; i < 5; ++i) {
        recording.accelerometer.push_back({{double(i), 0, 0}, 100 + 0.01 * i});
    }
    std::mutex mutex;
    std::vector<double> arrivals;
    SampleCollector<AccelerometerSample> replayed;
    ReplaySource replay(recording, 1.0);
    auto collect = replayed.handler();
    const double started = bootClockSeconds();
    replay.startAccelerometerUpdates(1.0, [&](const AccelerometerSample &sample) {
        {
            std::lock_guard lock(mutex);
            arrivals.push_back(bootClockSeconds());
        }
        collect(sample);
    });
    EXPECT_EQ(replayed.waitFor(5), recording.accelerometer);
    std::lock_guard lock(mutex);
    // The worker never delivers early: the last sample comes at least the recorded 40 ms after
    // the start (the first is due at once).
    EXPECT_GE(arrivals.back() - started, 0.04 - 1e-6);
}

// The streams share one clock from the first start: a heading recorded 0.3 s after the first
// acceleration comes 0.3 s after it, though its stream started at once after the other.
TEST(ReplaySourceTest, StreamsKeepTheirRecordedTimeRelation) {
    SensorRecording recording;
    for (int i = 0; i < 4; ++i) {
        recording.accelerometer.push_back({{double(i), 0, 0}, 100 + 0.1 * i});
    }
    recording.heading.push_back({{20, 0, -40}, 90, 92, 5, 100.3});
    std::mutex mutex;
    double headingArrival = 0;
    SampleCollector<AccelerometerSample> accelerations;
    SampleCollector<HeadingSample> headings;
    ReplaySource replay(recording, 1.0);
    auto collect = headings.handler();
    const double started = bootClockSeconds();
    replay.startAccelerometerUpdates(0.1, accelerations.handler());
    replay.startHeadingUpdates(0.1, [&](const HeadingSample &sample) {
        {
            std::lock_guard lock(mutex);
            headingArrival = bootClockSeconds();
        }
        collect(sample);
    });
    EXPECT_EQ(headings.waitFor(1), recording.heading);
    EXPECT_EQ(accelerations.waitFor(4), recording.accelerometer);
    std::lock_guard lock(mutex);
    EXPECT_GE(headingArrival - started, 0.3 - 1e-6);
}

// A stream stopped and started again goes on with the samples due from then on, as a sensor
// would; it does not play from the recording's start again.
TEST(ReplaySourceTest, AStreamStartedAgainGoesOnFromThePresent) {
    SensorRecording recording;
    for (int i = 0; i <= 10; ++i) {
        recording.accelerometer.push_back({{double(i), 0, 0}, 0.1 * i});
    }
    SampleCollector<AccelerometerSample> first;
    SampleCollector<AccelerometerSample> again;
    ReplaySource replay(recording, 1.0);
    const auto collect = first.handler();
    std::atomic<double> firstArrival = 0;
    replay.startAccelerometerUpdates(0.1, [&](const AccelerometerSample &sample) {
        if (first.size() == 0) {
            firstArrival = bootClockSeconds();
        }
        collect(sample);
    });
    first.waitFor(1);
    replay.stopAccelerometerUpdates();
    // The replay's clock runs on while the stream is stopped.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(450));
    const double restarted = bootClockSeconds();
    replay.startAccelerometerUpdates(0.1, again.handler());
    const double sinceClockStart = restarted - firstArrival;
    const AccelerometerSample resumed = again.waitFor(1)[0];
    // Its clock started no later than its first sample came.
    EXPECT_GE(resumed.timestamp, sinceClockStart - 1e-6);
    EXPECT_EQ(again.waitFor(11 - std::size_t(std::lround(resumed.timestamp * 10))).back(),
              recording.accelerometer.back());
}

// A recording whose time jumps from 1000 s to 1e300 s: the far sample is never due, and the
// worker waits for it without overflowing its clock, while the other streams play on and the
// source still ends at once.
TEST(ReplaySourceTest, ATimeFarAheadHoldsBackOnlyItsOwnStream) {
    SensorRecording recording;
    recording.accelerometer = {{{1, 0, 0}, 1000}, {{2, 0, 0}, 1e300}};
    for (int i = 0; i < 3; ++i) {
        recording.heading.push_back({{double(i), 0, 0}, 0, 0, 0, 1000 + 0.001 * i});
    }
    SampleCollector<AccelerometerSample> accelerations;
    SampleCollector<HeadingSample> headings;
    {
        ReplaySource replay(recording, 1.0);
        replay.startAccelerometerUpdates(0.01, accelerations.handler());
        EXPECT_EQ(accelerations.waitFor(1)[0], recording.accelerometer[0]);
        replay.startHeadingUpdates(0.01, headings.handler());
        EXPECT_EQ(headings.waitFor(3), recording.heading);
    }
    EXPECT_EQ(accelerations.size(), 1u);
}

} // namespace
