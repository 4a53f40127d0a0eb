#include "platform/camera/TestPatternDevice.h"

#include "tests/support/UnusedUser.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <vector>

using platform::camera::FrameSize;
using platform::camera::TestPatternDevice;
using platform::camera::VideoFrame;

namespace {

using Rgb = std::array<int, 3>;

Rgb colourAt(const VideoFrame &frame, int x, int y) {
    const std::uint8_t *pixel = frame.pixel(x, y);
    return {pixel[0], pixel[1], pixel[2]};
}

// 640 pixels: bars of 80, a step of 10 per frame, counter cells of 40 in the band below y 360.
TEST(TestPatternDeviceTest, BarsMoveLeftByOneStepPerFrame) {
    const FrameSize size{640, 480};
    const struct {
        std::uint64_t number;
        int x;
        Rgb colour;
    } cases[] = {
        {0, 0, {255, 255, 255}},   {0, 79, {255, 255, 255}}, {0, 80, {255, 255, 0}},
        {0, 639, {0, 0, 0}},       {1, 70, {255, 255, 0}},   {1, 69, {255, 255, 255}},
        {8, 0, {255, 255, 0}},     {64, 0, {255, 255, 255}}, // one bar, then all eight
        {3, 615, {255, 255, 255}},                           // the white bar comes round again
    };
    for (const auto &probe : cases) {
        const VideoFrame frame = TestPatternDevice::drawFrame(size, probe.number);
        EXPECT_EQ(colourAt(frame, probe.x, 100), probe.colour)
            << "frame " << probe.number << " at x " << probe.x;
    }
}

TEST(TestPatternDeviceTest, TheBandShowsTheFrameNumberInBinary) {
    const FrameSize size{640, 480};
    const std::uint64_t number = 0b1010'0000'0000'0101; // bits 0, 2, 13 and 15
    const VideoFrame frame = TestPatternDevice::drawFrame(size, number);
    const int y = TestPatternDevice::counterCellCentreY(size);
    EXPECT_EQ(y, 420);
    for (int bit = 0; bit < TestPatternDevice::counterBits; ++bit) {
        const int x = TestPatternDevice::counterCellCentreX(size, bit);
        const int level = (number >> bit) & 1 ? 255 : TestPatternDevice::clearBitLevel;
        EXPECT_EQ(colourAt(frame, x, y), (Rgb{level, level, level})) << "bit " << bit;
    }
    EXPECT_EQ(TestPatternDevice::counterCellCentreX(size, 15), 20) << "highest bit leftmost";
    EXPECT_EQ(colourAt(frame, 0, 479), (Rgb{0, 0, 0})) << "between the cells the band is black";
}

// The stream numbers its frames from 0 at the size asked for, until it is destroyed: its
// destruction waits for the sink's last call, so a frame that comes once it is gone fails.
TEST(TestPatternDeviceTest, TheStreamDeliversNumberedFramesUntilDestroyed) {
    TestPatternDevice device(std::chrono::milliseconds(1));
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::shared_ptr<const VideoFrame>> frames;
    bool gone = false;
    auto stream = device.startStream({64, 48}, [&](std::shared_ptr<const VideoFrame> frame) {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(gone) << "frame " << frame->number << " after the stream is gone";
        frames.push_back(std::move(frame));
        arrived.notify_one();
    });
    ASSERT_TRUE(stream) << stream.error();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            arrived.wait_for(lock, std::chrono::seconds(10), [&] { return frames.size() >= 5; }));
    }
    stream.value().reset();
    {
        std::lock_guard lock(mutex);
        gone = true;
        for (std::size_t index = 0; index < frames.size(); ++index) {
            EXPECT_EQ(frames[index]->number, index);
            EXPECT_EQ(frames[index]->size, (FrameSize{64, 48}));
        }
    }
    EXPECT_FALSE(device.startStream({8, 8}, [](auto) {})) << "too small for the counter";
}

// A stream whose thread the system refuses (`ulimit -u`) fails to start, saying why.
TEST(TestPatternDeviceTest, AStreamWhoseThreadTheSystemRefusesFailsToStart) {
    if (const auto reason = testsupport::UnusedUser::notRunReason()) {
        GTEST_SKIP() << *reason;
    }
    const testsupport::ProgramEnd end = testsupport::UnusedUser().run([] {
        TestPatternDevice device(std::chrono::milliseconds(1));
        const auto stream = device.startStream({64, 48}, [](auto) {});
        std::fprintf(stderr, "%s\n", stream ? "started" : stream.error().c_str());
        return 0;
    });
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.errors, "cannot start the camera's thread: Resource temporarily unavailable\n");
}

} // namespace
