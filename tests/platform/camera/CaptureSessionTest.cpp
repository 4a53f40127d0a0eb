/*
 * Tests CaptureSession over test-pattern cameras. The sequence runs through setting a preset,
 * starting, adding an input so that frames reach newestFrame, and stopping. SilentDevice replaces
 * the stream with one that is refused or never sends, which shows how a start failure is logged
 * and leaves the session stopped. The last test checks that one camera's input is held by at most
 * one session at a time and comes free on removeInput or when the holding session is destroyed.
 */
#include "platform/camera/CaptureSession.h"

#include "platform/camera/TestPatternDevice.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform::camera;
using namespace std::chrono_literals;

namespace {

// The test pattern, but a stream that starts and never sends a frame, or cannot start at all.
class SilentDevice : public TestPatternDevice {
public:
    // When refuses is true startStream fails with "busy"; when it is false it starts a stream that
    // never sends a frame.
    explicit SilentDevice(bool refuses) : _refuses(refuses) {}
    platform::Outcome<std::unique_ptr<FrameStream>> startStream(FrameSize, FrameSink) override {
        if (_refuses) {
            return platform::Failure{"busy"};
        }
        // The sink parameter is unnamed and dropped, so nothing can ever deliver a frame on this
        // stream.
        return std::make_unique<FrameStream>();
    }

private:
    bool _refuses;
};

TEST(CaptureSessionTest, RunsOnceTheFirstFrameArrivedAndStopsWhenAsked) {
    auto device = std::make_shared<TestPatternDevice>(1ms);
    CaptureSession session(device);
    EXPECT_EQ(session.preset(), device->defaultFrameSize());
    ASSERT_TRUE(session.canSetPreset({352, 288}));
    session.setPreset({352, 288});
    EXPECT_FALSE(session.isRunning());
    // Without an input the session already reports running, yet has no frame.
    session.startRunning();
    ASSERT_TRUE(session.isRunning());
    EXPECT_EQ(session.newestFrame(), nullptr) << "frames reach the outputs through an input";

    auto input = std::make_shared<CaptureDeviceInput>(device);
    ASSERT_TRUE(session.canAddInput(input.get()));
    session.addInput(input);
    std::shared_ptr<const VideoFrame> frame;
    // Polls up to 1000 times, 1 ms apart, about a second in all, for the first frame.
    for (int attempt = 0; attempt < 1000 && !frame; ++attempt) {
        frame = session.newestFrame();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size, (FrameSize{352, 288})) << "streamed at the preset";

    // Stopping drops the newest frame, so the check below sees null.
    session.stopRunning();
    EXPECT_FALSE(session.isRunning());
    EXPECT_EQ(session.newestFrame(), nullptr);
}

TEST(CaptureSessionTest, AStreamThatFailsOrSendsNothingLeavesTheSessionStopped) {
    const struct {
        bool refuses;
        const char *logged;
    } cases[] = {{true, "camera test pattern does not stream: busy"},
                 {false, "camera test pattern sent no frame within 50 ms"}};
    for (const auto &failing : cases) {
        testsupport::LogRecorder log;
        // The second argument is how long startRunning waits for a first frame; 50 ms appears in
        // the logged line.
        CaptureSession session(std::make_shared<SilentDevice>(failing.refuses), 50ms);
        session.startRunning();
        EXPECT_FALSE(session.isRunning()) << failing.logged;
        // The recorder is made per case, so each case must log exactly its own single line.
        EXPECT_EQ(log.lines(), std::vector<std::string>{failing.logged});
    }
}

// A camera feeds one session's input at a time; the input comes free when that session lets it
// go or ends. A session takes only an input of its own camera, and only one.
TEST(CaptureSessionTest, OneSessionAtATimeHoldsACameraAsInput) {
    auto device = std::make_shared<TestPatternDevice>(1ms);
    auto input = std::make_shared<CaptureDeviceInput>(device);
    // A unique_ptr lets this session be destroyed partway through the test.
    auto first = std::make_unique<CaptureSession>(device);
    CaptureSession second(device);
    first->addInput(input);
    EXPECT_FALSE(first->canAddInput(input.get())) << "one input per session";
    EXPECT_FALSE(second.canAddInput(input.get()));
    first->removeInput(input.get());
    EXPECT_TRUE(second.canAddInput(input.get()));

    first->addInput(input);
    // Destroying the holder frees the input without any call to removeInput.
    first.reset();
    EXPECT_TRUE(second.canAddInput(input.get())) << "freed when the holder ends";

    // The input belongs to a different device, so it is not this session's camera.
    auto other = std::make_shared<CaptureDeviceInput>(std::make_shared<TestPatternDevice>());
    EXPECT_FALSE(second.canAddInput(other.get())) << "another camera";
    EXPECT_FALSE(second.canAddInput(nullptr));
}

} // namespace
