// The simulated device: a plausible, self-consistent motion as a function of time, and samples
// at the requested interval that stop when asked, also from inside their own handler.
#include "platform/motion/SimulatedDevice.h"
#include "tests/support/SampleCollector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace platform::motion;

namespace {

double length(const Vector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST(SimulatedDeviceTest, GravityFieldAndHeadingAgreeAtEveryTime) {
    for (double time : {0.0, 1.75, 10.5, 15.0, 29.9, 42.0, 59.99, 1234.5}) {
        SCOPED_TRACE(time);
        const auto motion = SimulatedDevice::deviceMotionAt(time);
        const auto heading = SimulatedDevice::headingAt(time);
        EXPECT_NEAR(length(motion.gravity), 1.0, 1e-12);
        EXPECT_NEAR(length(heading.field), std::hypot(20.0, 44.0), 1e-12);
        EXPECT_EQ(SimulatedDevice::accelerometerAt(time).acceleration, motion.gravity);
        // Turning once a minute about the vertical.
        EXPECT_NEAR(motion.rotationRate.z / std::cos(motion.pitch), 2 * std::numbers::pi / 60,
                    1e-12);
        EXPECT_NEAR(heading.magneticHeading, std::fmod(time, 60) * 6, 1e-9);
        EXPECT_NEAR(std::fmod(heading.trueHeading - heading.magneticHeading + 360, 360), 3, 1e-9);
        EXPECT_EQ(heading.timestamp, time);
    }
    // Lying flat (no rock), the horizontal field points along the heading.
    for (double time : {0.0, 10.5, 17.5, 38.5}) {
        const auto heading = SimulatedDevice::headingAt(time);
        const double towardsNorth =
            std::atan2(heading.field.x, heading.field.y) * 180 / std::numbers::pi;
        EXPECT_NEAR(std::fmod(towardsNorth + 360, 360), heading.magneticHeading, 1e-6) << time;
        EXPECT_NEAR(heading.field.z, -44, 1e-9);
    }
}

// Metres between two nearby positions.
double metresBetween(const platform::location::LocationSample &a,
                     const platform::location::LocationSample &b) {
    const double north = (b.latitude - a.latitude) * 111195;
    const double east =
        (b.longitude - a.longitude) * 111195 * std::cos(a.latitude * std::numbers::pi / 180);
    return std::hypot(north, east);
}

TEST(SimulatedDeviceTest, TheLocationWalksRoundACircleAtWalkingPace) {
    const auto centre = [] {
        platform::location::LocationSample sample;
        sample.latitude = 47;
        sample.longitude = 8;
        return sample;
    }();
    for (double time : {0.0, 30.0, 100.0, 1000.0}) {
        const auto here = SimulatedDevice::locationAt(time);
        const auto next = SimulatedDevice::locationAt(time + 1);
        EXPECT_NEAR(metresBetween(centre, here), 100, 0.01) << time;
        EXPECT_NEAR(metresBetween(here, next), 1.4, 0.01) << time;
        EXPECT_DOUBLE_EQ(here.speed, 1.4);
    }
    EXPECT_NEAR(SimulatedDevice::locationAt(0).course, 0, 1e-9);
}

// The device's time is the machine's time since boot, so the walk has gone round many times: its
// course and heading still read from 0 up to 360 degrees (a negative course means "not valid").
TEST(SimulatedDeviceTest, CourseAndHeadingLieFrom0UpTo360AfterAnyTime) {
    // Round the circle once in 2 pi 100 / 1.4 s, about 449 s; a day and a week of uptime.
    for (double time : {0.0, 112.0, 300.0, 449.0, 449.9, 500.0, 3000.0, 86400.5, 604800.25}) {
        const double course = SimulatedDevice::locationAt(time).course;
        EXPECT_GE(course, 0) << time;
        EXPECT_LT(course, 360) << time;
        const auto heading = SimulatedDevice::headingAt(time);
        EXPECT_GE(heading.trueHeading, 0) << time;
        EXPECT_LT(heading.trueHeading, 360) << time;
    }
    // A quarter round from due east of the centre, walking anticlockwise: heading west.
    EXPECT_NEAR(SimulatedDevice::locationAt(2 * std::numbers::pi * 100 / 1.4 / 4).course, 270,
                1e-6);
    EXPECT_NEAR(SimulatedDevice::locationAt(2 * std::numbers::pi * 100 / 1.4 * 5.75).course, 90,
                1e-6);
}

using testsupport::SampleCollector;

TEST(SimulatedDeviceTest, SamplesComeAtTheIntervalWithTheValuesOfTheirTimes) {
    // The collectors outlive the source, whose thread may still be in a handler after a stop.
    SampleCollector<AccelerometerSample> accelerations;
    SampleCollector<HeadingSample> headings;
    SimulatedDevice source;
    source.startAccelerometerUpdates(0.005, [&](const auto &s) { accelerations.add(s); });
    source.startHeadingUpdates(0.002, [&](const auto &s) { headings.add(s); });
    const auto samples = accelerations.waitFor(5);
    headings.waitFor(5);
    source.stopAccelerometerUpdates();
    source.stopHeadingUpdates();
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_NEAR(samples[i].timestamp - samples[i - 1].timestamp, 0.005, 1e-9);
        EXPECT_EQ(samples[i], SimulatedDevice::accelerometerAt(samples[i].timestamp));
    }
}

// The stream that stopped itself gets nothing more, while a heading stream started after the
// stop on the same worker thread goes on: by its fifth sample the stopped stream's next ones
// would have been due long since.
TEST(SimulatedDeviceTest, AHandlerMayStopItsOwnStream) {
    SampleCollector<DeviceMotionSample> motions;
    SampleCollector<HeadingSample> headings;
    SimulatedDevice source;
    source.startDeviceMotionUpdates(0.001, [&](const auto &sample) {
        motions.add(sample);
        if (motions.size() == 3) {
            source.stopDeviceMotionUpdates();
        }
    });
    motions.waitFor(3);
    source.startHeadingUpdates(0.001, headings.handler());
    headings.waitFor(5);
    source.stopHeadingUpdates();
    EXPECT_EQ(motions.size(), 3u);
}

} // namespace
