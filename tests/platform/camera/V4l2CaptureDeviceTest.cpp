/*
 * Checks V4l2CaptureDevice in three ways. FrameSizes must accept a size from a listed set or from
 * a stepped range. Opening a file that is no capture device must fail. A real camera must stream
 * frames numbered from zero, each holding three bytes a pixel; they are gathered by a sink under a
 * mutex, and the test waits on a condition variable.
 */
#include "platform/camera/V4l2CaptureDevice.h"

#include "platform/camera/CaptureSession.h"
#include "platform/device/HardwareFacts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace platform::camera;

namespace {

// On the range grid, 352 x 288 is (160 + 12·16) x (120 + 21·8), so it is accepted. 168 is 8 past
// 160, off the 16 step. 144 and 1936 lie outside the minimum and maximum.
TEST(V4l2CaptureDeviceTest, ASizeIsSupportedWhenListedOrOnTheRangesGrid) {
    V4l2CaptureDevice::FrameSizes listed;
    listed.listed = {{640, 480}, {1280, 720}};
    V4l2CaptureDevice::FrameSizes range;
    range.minimum = {160, 120};
    range.maximum = {1920, 1080};
    range.step = {16, 8};
    const struct {
        const V4l2CaptureDevice::FrameSizes &sizes;
        FrameSize size;
        bool supported;
    } cases[] = {
        {listed, {640, 480}, true},  {listed, {352, 288}, false},
        {listed, {480, 640}, false}, // turned is another size
        {range, {160, 120}, true},   {range, {352, 288}, true},
        {range, {1920, 1080}, true}, {range, {168, 120}, false}, // off the step
        {range, {144, 120}, false},  {range, {1936, 1080}, false},
    };
    for (const auto &probe : cases) {
        EXPECT_EQ(probe.sizes.contains(probe.size), probe.supported)
            << probe.size.width << " x " << probe.size.height;
    }
}

TEST(V4l2CaptureDeviceTest, AFileThatIsNoCaptureDeviceIsRefused) {
    EXPECT_FALSE(V4l2CaptureDevice::open("/dev/null"));
}

// Ten frames from the machine's first camera, through a session as the program streams them.
TEST(V4l2CaptureDeviceTest, StreamsTenFramesFromARealCamera) {
    const auto devices = platform::HardwareFacts().videoCaptureDevices();
    // A machine without a camera skips the test rather than failing it.
    if (devices.empty()) {
        GTEST_SKIP() << "no V4L2 capture device on this machine";
    }
    auto device = V4l2CaptureDevice::open(devices.front());
    ASSERT_TRUE(device) << device.error();
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::shared_ptr<const VideoFrame>> frames;
    // The sink runs on the stream's thread, so it takes the mutex before appending and then wakes
    // the waiting test.
    auto stream = device.value()->startStream(device.value()->defaultFrameSize(),
                                              [&](std::shared_ptr<const VideoFrame> frame) {
                                                  std::lock_guard lock(mutex);
                                                  frames.push_back(std::move(frame));
                                                  arrived.notify_one();
                                              });
    // Only an error text containing "busy" turns into a skip; any other open failure fails below.
    if (!stream && stream.error().find("busy") != std::string::npos) {
        GTEST_SKIP() << stream.error();
    }
    ASSERT_TRUE(stream) << stream.error();
    {
        std::unique_lock lock(mutex);
        // The predicate is checked under the lock, so frames that arrived before the wait still
        // count; this gives false after ten seconds.
        ASSERT_TRUE(
            arrived.wait_for(lock, std::chrono::seconds(10), [&] { return frames.size() >= 10; }));
    }
    // The stream is ended before the loop below reads frames without the lock.
    stream.value().reset();
    for (std::size_t index = 0; index < 10; ++index) {
        const VideoFrame &frame = *frames[index];
        // Frames are numbered in arrival order from zero, so the first ten carry 0 to 9.
        EXPECT_EQ(frame.number, index);
        // For example, 640 x 480 gives 921600 bytes.
        EXPECT_EQ(frame.rgb.size(), std::size_t(frame.size.width) * frame.size.height * 3);
    }
}

} // namespace
