#include "app/tabs/ApplicationTabViewController.h"

#include "app/tabs/ApplicationTabEnvironment.h"
#include "platform/camera/CameraSource.h"
#include "platform/camera/TestPatternDevice.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

using namespace platform::camera;
using platform::ui::Rect;
using platform::ui::View;
using Pixel = platform::RgbaImage::Pixel;

namespace {

constexpr std::uint64_t stillNumber = 0x8a5; // bits 0, 2, 5, 7 and 11

// A camera source whose one camera sends the test pattern's frame stillNumber once, and counts
// the streams that run.
class StillSource : public CameraSource {
public:
    class Device : public TestPatternDevice {
    public:
        std::atomic<int> liveStreams{0};
        platform::Outcome<std::unique_ptr<FrameStream>> startStream(FrameSize size,
                                                                    FrameSink sink) override {
            sink(std::make_shared<const VideoFrame>(drawFrame(size, stillNumber)));
            return std::unique_ptr<FrameStream>(std::make_unique<Counted>(liveStreams));
        }

    private:
        struct Counted : FrameStream {
            explicit Counted(std::atomic<int> &live) : live(live) { ++live; }
            ~Counted() override { --live; }
            std::atomic<int> &live;
        };
    };

    const char *name() const override { return "still"; }
    std::shared_ptr<CaptureDevice> defaultDevice() override { return device; }

    std::shared_ptr<Device> device = std::make_shared<Device>();
};

// A tab controller as the root of a 320 x 480 point key window (offscreen, one pixel a point),
// with the program's camera source replaced for the test.
class ApplicationTabViewControllerCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        _formerSource = cameraSource();
        setCameraSource(source);
        window = testsupport::openOffscreenWindow({320, 480});
        ASSERT_NE(window, nullptr);
        application.addWindow(*window);
        application.makeKeyAndVisible(*window);
        ApplicationTabEnvironment::current().application = &application;
        controller = std::make_shared<ApplicationTabViewController>();
    }
    void TearDown() override {
        if (window) {
            window->setRootViewController(nullptr);
            controller.reset(); // its stop, too, runs before the next test
            drainCameraQueue();
            application.removeWindow(*window);
        }
        ApplicationTabEnvironment::current().application = nullptr;
        setCameraSource(_formerSource);
    }

    void appear() { window->setRootViewController(controller); }
    // Turns the main loop (which the camera's steps may wait for) until the camera queue has run
    // what it holds now.
    void drainCameraQueue() {
        std::atomic<bool> drained{false};
        CameraQueue::process().queue().async([&] { drained = true; });
        ASSERT_TRUE(loop.runUntil([&] { return drained.load(); }, 60));
    }
    void disappear() { window->setRootViewController(nullptr); }
    bool runUntilLogged(const std::string &line) {
        return loop.runUntil(
            [&] {
                const auto lines = log.lines();
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            60);
    }

    testsupport::LogRecorder log;
    platform::RunLoop loop;
    platform::NotificationCenterImpl center;
    platform::ui::Application application{center, [](bool) {}};
    std::shared_ptr<StillSource> source = std::make_shared<StillSource>();
    std::unique_ptr<platform::ui::Window> window;
    std::shared_ptr<ApplicationTabViewController> controller;

private:
    std::shared_ptr<CameraSource> _formerSource;
};

// The content area of 320 x 480 with the 640 x 480 preset (ratio 4/3): the preview keeps the
// width, is 426.67 high and 26.67 lower, then shifted by (4, 16); the window shows the picture
// there, behind the content.
TEST_F(ApplicationTabViewControllerCameraTest, TheStartedPreviewFitsTheContentArea) {
    controller->setCameraMode(true);
    appear();
    ASSERT_TRUE(runUntilLogged("layer add done"));

    const std::shared_ptr<View> cameraView = controller->cameraOverlay();
    ASSERT_NE(cameraView, nullptr);
    EXPECT_EQ(window->rootView()->subviews().front(), cameraView) << "behind everything";
    EXPECT_EQ(cameraView->frame(), window->rootView()->bounds());
    const auto layer = controller->previewLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->superview(), cameraView.get());
    EXPECT_EQ(layer->contentMode(), platform::ui::ContentMode::scaleAspectFill);
    EXPECT_NEAR(layer->frame().origin.x, 0, 1e-4);
    EXPECT_NEAR(layer->frame().origin.y, 26.6667, 1e-3);
    EXPECT_NEAR(layer->frame().size.width, 320, 1e-4);
    EXPECT_NEAR(layer->frame().size.height, 426.6667, 1e-3);
    EXPECT_EQ(layer->transform().tx, 4);
    EXPECT_EQ(layer->transform().ty, 16);

    // The landscape picture fills the taller preview by its height, 480 pixels in 426.67
    // points, centred: its sides are cut, and the counter's bits 4 to 12 show.
    const platform::RgbaImage image = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(image, VORLUND_SOURCE_DIR "/tests/app/tabs/reference",
                                              "camera-background.png"));
    const FrameSize picture{640, 480};
    const double scale = (480 * 8.0 / 9.0) / 480;
    const double left = 4 + (320 - picture.width * scale) / 2;
    const double top = 16 + 26.6667;
    for (int bit = 4; bit <= 12; ++bit) {
        const int x =
            static_cast<int>(left + TestPatternDevice::counterCellCentreX(picture, bit) * scale);
        const int y =
            static_cast<int>(top + TestPatternDevice::counterCellCentreY(picture) * scale);
        const std::uint8_t level =
            (stillNumber >> bit) & 1 ? 255 : TestPatternDevice::clearBitLevel;
        EXPECT_TRUE(testsupport::closeTo(image.pixel(x, y), Pixel{level, level, level, 255}))
            << "bit " << bit << ": " << ::testing::PrintToString(image.pixel(x, y));
    }
    EXPECT_EQ(image.pixel(160, 20), (Pixel{0, 0, 0, 255})) << "above the picture";
}

TEST_F(ApplicationTabViewControllerCameraTest, ThePreviewIsFittedToWhereTheContentIs) {
    controller->setCameraMode(true);
    appear();
    ASSERT_TRUE(runUntilLogged("layer add done"));
    const struct {
        Rect area;
        Rect preview;
    } cases[] = {
        {{{0, 0}, {480, 320}}, {{0, 0}, {480, 320}}}, // wider than the picture: the area itself
        {{{0, 0}, {400, 300}}, {{0, 0}, {400, 300}}}, // the picture's own ratio
        {{{10, 64}, {300, 600}}, {{10, 64 + 100}, {300, 400}}}, // centred in a taller area
    };
    const auto layer = controller->previewLayer();
    for (const auto &fitting : cases) {
        controller->contentParentView()->setFrame(fitting.area);
        controller->readjustPreviewlayer();
        const Rect frame = layer->frame();
        EXPECT_NEAR(frame.origin.x, fitting.preview.origin.x, 1e-3);
        EXPECT_NEAR(frame.origin.y, fitting.preview.origin.y, 1e-3);
        EXPECT_NEAR(frame.size.width, fitting.preview.size.width, 1e-3);
        EXPECT_NEAR(frame.size.height, fitting.preview.size.height, 1e-3);
        EXPECT_EQ(layer->transform().tx, 4);
        EXPECT_EQ(layer->transform().ty, 16);
    }
}

TEST_F(ApplicationTabViewControllerCameraTest, DisappearingRemovesTheCameraAndAppearingRestartsIt) {
    controller->setCameraMode(true);
    appear();
    ASSERT_TRUE(runUntilLogged("layer add done"));
    disappear();
    EXPECT_EQ(controller->cameraOverlay(), nullptr);
    ASSERT_TRUE(runUntilLogged("remove end"));
    EXPECT_EQ(window->rootView()->subviews().size(), 0u);
    EXPECT_EQ(controller->previewLayer(), nullptr);
    EXPECT_EQ(source->device->liveStreams, 0);
    EXPECT_TRUE(controller->cameraMode());

    appear();
    ASSERT_TRUE(loop.runUntil([&] { return controller->previewLayer() != nullptr; }, 60));
    ASSERT_TRUE(loop.runUntil([&] { return controller->cameraOverlay() != nullptr; }, 60));
    EXPECT_EQ(source->device->liveStreams, 1);
}

TEST_F(ApplicationTabViewControllerCameraTest, WithoutACameraTheModeSwitchesItselfOff) {
    setCameraSource(openCameraSource("none").value());
    appear();
    const auto switched = std::chrono::steady_clock::now();
    controller->setCameraMode(true);
    ASSERT_TRUE(loop.runUntil([&] { return !controller->cameraMode(); }, 60));
    EXPECT_GE(std::chrono::steady_clock::now() - switched, CameraQueue::defaultStartDelay);
    EXPECT_EQ(controller->cameraOverlay(), nullptr);
}

// Under ThreadSanitizer this shows the camera state and the views shared safely between the
// main thread and the camera queue: the tab comes and goes while starts and stops run.
TEST_F(ApplicationTabViewControllerCameraTest, ATabComingAndGoingWhileTheCameraStartsAndStops) {
    CameraQueue::process().setStartDelay(std::chrono::milliseconds(1));
    controller->setCameraMode(true);
    for (int cycle = 0; cycle < 200; ++cycle) {
        appear();
        loop.runFor(cycle % 3 == 0 ? 0.005 : 0);
        disappear();
        loop.runOnce();
    }
    drainCameraQueue();
    CameraQueue::process().setStartDelay(CameraQueue::defaultStartDelay);
    const auto lines = log.lines();
    EXPECT_GT(std::count(lines.begin(), lines.end(), "layer add done"), 0) << "starts ran";
    EXPECT_EQ(controller->previewLayer(), nullptr);
    EXPECT_EQ(controller->captureSession(), nullptr);
    EXPECT_EQ(controller->cameraOverlay(), nullptr);
    EXPECT_TRUE(window->rootView()->subviews().empty());
    EXPECT_EQ(source->device->liveStreams, 0);
}

} // namespace
