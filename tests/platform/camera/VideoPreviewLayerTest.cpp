#include "platform/camera/VideoPreviewLayer.h"

#include "platform/camera/TestPatternDevice.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace platform::camera;
using platform::RgbaImage;
using platform::ui::Colour;
using platform::ui::ContentMode;
using platform::ui::Rect;
using Pixel = RgbaImage::Pixel;

namespace {

constexpr FrameSize pictureSize{160, 120};

// The test pattern standing still at one frame: the stream sends it once.
class StillPatternDevice : public TestPatternDevice {
public:
    explicit StillPatternDevice(std::uint64_t number) : _number(number) {}
    platform::Outcome<std::unique_ptr<FrameStream>> startStream(FrameSize size,
                                                                FrameSink sink) override {
        sink(std::make_shared<const VideoFrame>(drawFrame(size, _number)));
        return std::make_unique<FrameStream>();
    }

private:
    std::uint64_t _number;
};

Pixel pictureColour(const VideoFrame &frame, int x, int y) {
    const std::uint8_t *rgb = frame.pixel(x, y);
    return {rgb[0], rgb[1], rgb[2], 255};
}

// A 160 x 120 window, one pixel a point, over a dark grey background, with a preview of a
// running session of the device (its input added) at the frame.
class VideoPreviewLayerTest : public ::testing::Test {
protected:
    void show(std::shared_ptr<CaptureDevice> device, const Rect &frame) {
        _window = testsupport::openOffscreenWindow({160, 120});
        ASSERT_NE(_window, nullptr);
        _window->rootView()->setBackgroundColour(Colour{0.2f, 0.2f, 0.2f, 1});
        auto session = std::make_shared<CaptureSession>(device);
        session->setPreset(pictureSize);
        session->startRunning();
        ASSERT_TRUE(session->isRunning());
        _preview = std::make_shared<VideoPreviewLayer>(session);
        _preview->setFrame(frame);
        _preview->setContentMode(ContentMode::scaleAspectFill);
        _window->rootView()->addSubview(_preview);
        session->addInput(std::make_shared<CaptureDeviceInput>(device));
    }

    // Waits until the session holds a frame numbered after the given one, for at most ten
    // seconds; the stream delivers them on its own thread.
    bool waitForFrameAfter(long long number) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const auto frame = _preview->session()->newestFrame();
            if (frame && static_cast<long long>(frame->number) > number) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static constexpr Pixel background{51, 51, 51, 255};
    std::unique_ptr<platform::ui::Window> _window;
    std::shared_ptr<VideoPreviewLayer> _preview;
};

// An 80-point-wide preview of the 4:3 picture filled by aspect: the picture keeps its scale
// (120 points high), its middle 80 columns show where they lie in the picture (the counter's
// bits 11 to 4), the sides are cut.
TEST_F(VideoPreviewLayerTest, AspectFillShowsTheMiddleOfThePictureTheRightWayUp) {
    constexpr std::uint64_t number = 0x150; // bits 4, 6 and 8
    ASSERT_NO_FATAL_FAILURE(
        show(std::make_shared<StillPatternDevice>(number), {{40, 0}, {80, 120}}));
    const RgbaImage image = testsupport::drawnFrame(*_window);
    ASSERT_EQ(image.width(), 160);
    EXPECT_TRUE(testsupport::matchesReference(
        image, VORLUND_SOURCE_DIR "/tests/platform/camera/reference", "preview-aspect-fill.png"));
    EXPECT_EQ(_preview->shownFrameNumber(), number);

    const VideoFrame picture = TestPatternDevice::drawFrame(pictureSize, number);
    const int cellY = TestPatternDevice::counterCellCentreY(pictureSize);
    const struct {
        const char *what;
        int x;
        int y;
    } probes[] = {
        {"the first column shown", 40, 20},
        {"a bar in the middle", 85, 60},
        {"the last column shown", 119, 30},
        {"bit 4 set", TestPatternDevice::counterCellCentreX(pictureSize, 4), cellY},
        {"bit 5 clear", TestPatternDevice::counterCellCentreX(pictureSize, 5), cellY},
        {"bit 8 set", TestPatternDevice::counterCellCentreX(pictureSize, 8), cellY},
        {"bit 11 clear", TestPatternDevice::counterCellCentreX(pictureSize, 11), cellY},
    };
    for (const auto &probe : probes) {
        EXPECT_TRUE(testsupport::closeTo(image.pixel(probe.x, probe.y),
                                         pictureColour(picture, probe.x, probe.y)))
            << probe.what << ": " << ::testing::PrintToString(image.pixel(probe.x, probe.y));
    }
    for (const int x : {0, 39, 120, 159}) {
        EXPECT_EQ(image.pixel(x, 60), background) << "cut off at x " << x;
    }
}

// The live pattern: each frame drawn shows the newest picture's counter, and it advances.
TEST_F(VideoPreviewLayerTest, TheCounterAdvancesFromFrameToFrame) {
    ASSERT_NO_FATAL_FAILURE(show(std::make_shared<TestPatternDevice>(std::chrono::milliseconds(2)),
                                 {{0, 0}, {160, 120}}));
    long long previous = -1;
    for (int drawn = 0; drawn < 3; ++drawn) {
        ASSERT_TRUE(waitForFrameAfter(previous)) << "no frame after " << previous;
        const RgbaImage image = testsupport::drawnFrame(*_window);
        const long long number = _preview->shownFrameNumber();
        ASSERT_GT(number, previous) << "frame " << drawn;
        previous = number;
        const int y = TestPatternDevice::counterCellCentreY(pictureSize);
        for (int bit = 0; bit < TestPatternDevice::counterBits; ++bit) {
            const std::uint8_t level = (number >> bit) & 1 ? 255 : TestPatternDevice::clearBitLevel;
            EXPECT_TRUE(testsupport::closeTo(
                image.pixel(TestPatternDevice::counterCellCentreX(pictureSize, bit), y),
                Pixel{level, level, level, 255}))
                << "bit " << bit << " of " << number;
        }
    }
}

} // namespace
