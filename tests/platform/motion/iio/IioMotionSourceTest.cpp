// The IIO source over described sysfs devices (phone.umockdev, run under umockdev-run): an
// accelerometer with a scale and a mount matrix, and a magnetometer with a scale and an offset
// on x, read in the platform's units and axes.
#include "platform/motion/IioMotionSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace platform::motion;

namespace {

class IioMotionSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = IioMotionSource::open();
        ASSERT_TRUE(opened) << opened.error();
        source = opened.value();
    }
    std::shared_ptr<IioMotionSource> source;
};

TEST_F(IioMotionSourceTest, FindsTheSensorsTheSystemDescribes) {
    EXPECT_TRUE(source->isAccelerometerAvailable());
    EXPECT_TRUE(source->isHeadingAvailable());
    // No gyroscope: no device motion.
    EXPECT_FALSE(source->isDeviceMotionAvailable());
}

TEST_F(IioMotionSourceTest, AccelerationIsInGAlongTheDeviceAxes) {
    // raw (100, -200, 981) × 0.01 = (1, -2, 9.81) m/s² in sensor axes; the platform's sign and
    // g: (-1, 2, -9.81) / 9.80665; the mount matrix rows (0 1 0; -1 0 0; 0 0 1) give
    // (sensor y, -sensor x, sensor z).
    const Vector3 acceleration = source->readAcceleration();
    EXPECT_NEAR(acceleration.x, 2 / 9.80665, 1e-12);
    EXPECT_NEAR(acceleration.y, 1 / 9.80665, 1e-12);
    EXPECT_NEAR(acceleration.z, -9.81 / 9.80665, 1e-12);
}

TEST_F(IioMotionSourceTest, TheFieldIsInMicroteslaWithItsOffset) {
    // ((300 + 10), -100, -440) × 0.001 gauss × 100 µT per gauss.
    const Vector3 field = source->readField();
    EXPECT_NEAR(field.x, 31, 1e-9);
    EXPECT_NEAR(field.y, -10, 1e-9);
    EXPECT_NEAR(field.z, -44, 1e-9);
}

TEST_F(IioMotionSourceTest, StreamsDeliverWhatTheSensorsRead) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<AccelerometerSample> accelerations;
    std::vector<HeadingSample> headings;
    source->startAccelerometerUpdates(0.005, [&](const AccelerometerSample &sample) {
        std::lock_guard lock(mutex);
        accelerations.push_back(sample);
        arrived.notify_all();
    });
    source->startHeadingUpdates(0.005, [&](const HeadingSample &sample) {
        std::lock_guard lock(mutex);
        headings.push_back(sample);
        arrived.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        const bool arrivedInTime = arrived.wait_for(lock, std::chrono::seconds(10), [&] {
            return accelerations.size() >= 3 && headings.size() >= 3;
        });
        lock.unlock();
        if (!arrivedInTime) {
            source.reset();
            FAIL() << "the samples did not come";
        }
    }
    const Vector3 acceleration = source->readAcceleration();
    const Vector3 field = source->readField();
    // A stop does not wait for a handler under way: the source goes (joining its thread) before
    // what the handlers use.
    source.reset();
    EXPECT_EQ(accelerations[2].acceleration, acceleration);
    EXPECT_GT(accelerations[2].timestamp, accelerations[1].timestamp);
    EXPECT_EQ(headings[0].field, field);
    // atan2(31, -10): the horizontal field points 107.9° from the device's y axis.
    EXPECT_NEAR(headings[0].magneticHeading, 107.87869659584135, 1e-9);
    EXPECT_LT(headings[0].trueHeading, 0);
}

} // namespace
