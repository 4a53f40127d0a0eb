/*
 * Tests a tab's camera over a scripted test-pattern device. Each start and stop is checked three
 * ways: by the lines the camera logs, by the streams the device counts as alive, and by the
 * objects the camera still holds afterwards. The fixture's camera asks its device supplier for the
 * fixture's current device each time it calls it, so a case can null or swap the device before
 * enabling. The main run loop is turned until a logged line shows up. Then an empty sync on the
 * camera's queue waits out the queue's last step before any state is compared. Preset choice is
 * checked on its own, from the sizes a device lists.
 */
#include "app/tabs/TabCamera.h"

#include "platform/camera/TestPatternDevice.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace platform::camera;
using namespace std::chrono_literals;

namespace {

// The test pattern with the failures a camera can have, counting the streams that run.
class ScriptedDevice : public TestPatternDevice {
public:
    // When set, startStream fails with "busy" before any stream is made, so the live count stays
    // at zero.
    bool refusesStream = false;
    // When set, checkInput fails with "unplugged".
    bool inputError = false;
    std::vector<FrameSize> sizes{{640, 480}, {352, 288}}; // empty: any

    // The number of Counted streams alive now. Each one adds one when made and takes one away when
    // destroyed.
    int liveStreams() const { return *_live; }

    // A membership test on the list, with order ignored. With the default list, 352 × 288 is
    // supported and 1280 × 720 is not.
    bool supportsFrameSize(FrameSize size) const override {
        return sizes.empty() || std::find(sizes.begin(), sizes.end(), size) != sizes.end();
    }
    platform::Outcome<std::unique_ptr<FrameStream>> startStream(FrameSize size,
                                                                FrameSink sink) override {
        if (refusesStream) {
            return platform::Failure{"busy"};
        }
        // The base device starts the pattern stream. A failure from it is handed back unchanged.
        auto stream = TestPatternDevice::startStream(size, std::move(sink));
        if (!stream) {
            return stream;
        }
        // Each stream that starts is wrapped, so liveStreams counts it until it is destroyed.
        return std::unique_ptr<FrameStream>(
            std::make_unique<Counted>(std::move(stream).value(), _live));
    }
    platform::Outcome<void> checkInput() const override {
        if (inputError) {
            return platform::Failure{"unplugged"};
        }
        return {};
    }

private:
    // Owns the device's real stream and shares the device's counter.
    struct Counted : FrameStream {
        Counted(std::unique_ptr<FrameStream> inner, std::shared_ptr<std::atomic<int>> live)
            : inner(std::move(inner)), live(std::move(live)) {
            ++*this->live;
        }
        ~Counted() override {
            // The inner stream is released before the count goes down, so a test that reads zero
            // knows every inner stream is gone.
            inner.reset();
            --*live;
        }
        std::unique_ptr<FrameStream> inner;
        std::shared_ptr<std::atomic<int>> live;
    };
    // Shared, so the counter lives on as long as any Counted stream holds it, even after the
    // device is gone.
    std::shared_ptr<std::atomic<int>> _live = std::make_shared<std::atomic<int>>(0);
};

// Every line a full start logs, in order. The tests wait for the last one, "layer add done".
const std::vector<std::string> startLines{"dispatch enable", "preview start", "layer create",
                                          "layer done",      "addInput",      "addInput done",
                                          "layer add",       "layer add done"};
// The lines a full stop logs, in order.
const std::vector<std::string> stopLines{"dispatch disable", "remove start", "remove end"};

// A camera on a queue of its own (0.6 s start delay unless a case shortens it) over a scripted
// device, with the main run loop that its main-thread steps need; what it logs is kept.
class TabCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The placement callback counts on the main thread. The supplier reads the device member
        // each time it is called, so setting it to null before a start is seen by that start.
        camera = TabCamera::make([this] { ++placed; }, queue, [this] { return device; });
    }

    // The camera's own lines, in the order they were written.
    std::vector<std::string> lines() const {
        // Built once from the start and stop lines. Other lines in the log are dropped, and the
        // order of the rest is kept.
        static const std::set<std::string> own = [] {
            std::set<std::string> all(startLines.begin(), startLines.end());
            all.insert(stopLines.begin(), stopLines.end());
            return all;
        }();
        std::vector<std::string> found = log.lines();
        std::erase_if(found, [](const std::string &line) { return !own.contains(line); });
        return found;
    }
    bool logged(const std::string &line) const {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // Turns the main loop until the line is written (false after a minute).
    bool runUntilLogged(const std::string &line) {
        // Each check filters the whole log again.
        return loop.runUntil([&] { return logged(line); }, 60);
    }
    void switchOn() {
        // The mode is stored as on before enable, as in every case here. The failure cases show
        // that a failed start stores it as off again.
        camera->storeCameraMode(true);
        camera->enable();
    }

    // Members are destroyed in reverse order. The camera goes first, then the device, the queue
    // and the loop, and the log outlives them all.
    testsupport::LogRecorder log;
    platform::RunLoop loop;
    // Uses the default start delay.
    CameraQueue queue;
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    std::shared_ptr<TabCamera> camera;
    int placed = 0; // main thread
};

TEST_F(TabCameraTest, AStartRunsTheCameraAndAStopEndsIt) {
    switchOn();
    ASSERT_TRUE(runUntilLogged("layer add done"));
    // An empty sync waits until the queue has run everything queued before it, including the
    // start's last step, so the checks below see the final state.
    queue.queue().sync([] {}); // the start's last step
    EXPECT_EQ(lines(), startLines);
    EXPECT_EQ(placed, 1) << "the tab placed the layer once";
    EXPECT_EQ(camera->videoDevice(), device);
    ASSERT_NE(camera->captureSession(), nullptr);
    EXPECT_TRUE(camera->captureSession()->isRunning());
    // 640 × 480 is the first size of the preset table that the default device lists. Its ratio is
    // 640 / 480 = 4 / 3.
    EXPECT_EQ(camera->captureSession()->preset(), (FrameSize{640, 480}));
    EXPECT_EQ(camera->videoRatio(), 4.0f / 3.0f);
    ASSERT_NE(camera->previewLayer(), nullptr);
    EXPECT_EQ(camera->previewLayer()->session(), camera->captureSession());
    EXPECT_NE(camera->videoInput(), nullptr);
    EXPECT_FALSE(camera->isStartPending());

    // The layer is put in a parent and the local handle is dropped. The disable must then take it
    // out of that tree itself.
    auto layer = camera->previewLayer();
    auto parent = std::make_shared<platform::ui::View>();
    parent->addSubview(layer);
    layer.reset();
    camera->disable();
    ASSERT_TRUE(runUntilLogged("remove end"));
    // The whole log is expected to hold the start lines followed by the stop lines.
    std::vector<std::string> expected = startLines;
    expected.insert(expected.end(), stopLines.begin(), stopLines.end());
    EXPECT_EQ(lines(), expected);
    EXPECT_TRUE(parent->subviews().empty()) << "the layer left its tree";
    EXPECT_EQ(camera->previewLayer(), nullptr);
    EXPECT_EQ(camera->videoInput(), nullptr);
    EXPECT_EQ(camera->captureSession(), nullptr);
    EXPECT_EQ(camera->videoDevice(), nullptr);
    EXPECT_EQ(device->liveStreams(), 0);
    // Disabling clears the camera's objects but leaves the stored mode on.
    EXPECT_TRUE(camera->cameraMode()) << "the next appearance starts it again";
}

// Each failure switches the mode off after the lines before it, and leaves no camera running.
TEST_F(TabCameraTest, AFailedStartSwitchesTheModeOffAndLeavesNothingRunning) {
    // toRunning holds the lines before a failure at the session step. toInput holds the lines
    // before a failure at the input step, after the layer is done.
    const std::vector<std::string> toRunning{"dispatch enable", "preview start"};
    const std::vector<std::string> toInput{"dispatch enable", "preview start", "layer create",
                                           "layer done"};
    // keepsSession tells whether the failing camera still holds a capture session afterwards.
    // lines refers to the vectors above, which outlive the loop.
    const struct {
        const char *failure;
        // Returns what must live while the case runs.
        std::function<std::shared_ptr<CaptureSession>(std::shared_ptr<ScriptedDevice> &)> prepare;
        const std::vector<std::string> &lines;
        bool keepsSession;
    } cases[] = {
        {"no device",
         [](std::shared_ptr<ScriptedDevice> &device) {
             // The supplier now returns null. The cases run on the fixture's device member, which
             // the loop resets.
             device = nullptr;
             return nullptr;
         },
         toRunning, false},
        {"session not running",
         [](std::shared_ptr<ScriptedDevice> &device) {
             // The session is made but its stream refuses, so the session stays and nothing runs.
             device->refusesStream = true;
             return nullptr;
         },
         toRunning, true},
        {"input refused",
         [](std::shared_ptr<ScriptedDevice> &device) {
             // Another session holds the camera as its input.
             auto holder = std::make_shared<CaptureSession>(device);
             // The returned holder keeps this session alive while the case runs, so the camera's
             // own addInput is refused.
             holder->addInput(std::make_shared<CaptureDeviceInput>(device));
             return holder;
         },
         toInput, false},
        {"input error",
         [](std::shared_ptr<ScriptedDevice> &device) {
             // The input check fails only after the layer steps.
             device->inputError = true;
             return nullptr;
         },
         toInput, true},
    };
    for (const auto &failing : cases) {
        SCOPED_TRACE(failing.failure);
        testsupport::LogRecorder caseLog;
        // Each case gets a fresh device. scripted is copied before prepare runs, so the live count
        // can still be read after the "no device" case nulls the member.
        device = std::make_shared<ScriptedDevice>();
        const std::shared_ptr<ScriptedDevice> scripted = device;
        const std::shared_ptr<CaptureSession> holder = failing.prepare(device);
        // A 10 ms start delay keeps each case short.
        CameraQueue caseQueue(10ms);
        auto failingCamera = TabCamera::make([] {}, caseQueue, [this] { return device; });
        failingCamera->storeCameraMode(true);
        failingCamera->enable();
        // Every failure turns the mode off, which ends the wait.
        ASSERT_TRUE(loop.runUntil([&] { return !failingCamera->cameraMode(); }, 60));
        caseQueue.queue().sync([] {});
        std::vector<std::string> written = caseLog.lines();
        // Only start lines are kept and compared, in their logged order.
        std::erase_if(written, [](const std::string &line) {
            return std::find(startLines.begin(), startLines.end(), line) == startLines.end();
        });
        EXPECT_EQ(written, failing.lines);
        EXPECT_EQ(failingCamera->videoDevice(), nullptr);
        EXPECT_EQ(failingCamera->captureSession() != nullptr, failing.keepsSession);
        EXPECT_FALSE(failingCamera->isStartPending());
        EXPECT_EQ(scripted->liveStreams(), 0) << "a failed start stops what it started";
    }
}

TEST_F(TabCameraTest, WithoutACameraTheModeGoesOffOnceTheDelayHasPassed) {
    device = nullptr;
    // The time is taken before enabling. The mode may go off only after the full default delay,
    // even with no device.
    const auto enabled = std::chrono::steady_clock::now();
    switchOn();
    EXPECT_TRUE(camera->cameraMode());
    ASSERT_TRUE(loop.runUntil([&] { return !camera->cameraMode(); }, 60));
    EXPECT_GE(std::chrono::steady_clock::now() - enabled, CameraQueue::defaultStartDelay);
}

// Before the mend every call while a start waited scheduled another one, and the second
// session found the camera busy.
TEST_F(TabCameraTest, CallsWhileAStartWaitsScheduleNoOther) {
    switchOn();
    // Three further enables arrive 0.1 s apart, all within the 0.6 s delay.
    for (int call = 0; call < 3; ++call) {
        loop.runFor(0.1);
        camera->enable();
    }
    ASSERT_TRUE(runUntilLogged("layer add done"));
    // An enable after the start has finished must not start the camera a second time either.
    camera->enable();
    queue.queue().sync([] {});
    EXPECT_EQ(lines(), startLines) << "one start";
    EXPECT_EQ(device->liveStreams(), 1);
}

// Gone and back within the delay: the stop runs, the start that waited is cancelled, and the
// one scheduled on return starts the camera.
TEST_F(TabCameraTest, DisappearingAndReappearingWithinTheDelayStopsThenStarts) {
    switchOn();
    // After 0.2 s, still inside the delay, the tab goes away and comes back 0.1 s later. The log
    // shows "dispatch enable", then a full stop, then one full start.
    loop.runFor(0.2);
    camera->disable();
    loop.runFor(0.1);
    camera->enable();
    ASSERT_TRUE(runUntilLogged("layer add done"));
    queue.queue().sync([] {});
    std::vector<std::string> expected{"dispatch enable", "dispatch disable", "remove start",
                                      "remove end"};
    expected.insert(expected.end(), startLines.begin(), startLines.end());
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(device->liveStreams(), 1);
    ASSERT_NE(camera->captureSession(), nullptr);
    EXPECT_TRUE(camera->captureSession()->isRunning());
}

TEST_F(TabCameraTest, DisablingWithoutAnyStartDoesNothing) {
    camera->storeCameraMode(true);
    camera->disable();
    // existing() is null, so no camera queue was made and nothing was logged.
    EXPECT_EQ(queue.existing(), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TabCameraTest, PausingStopsAndResumesTheSession) {
    switchOn();
    ASSERT_TRUE(runUntilLogged("layer add done"));
    const auto session = camera->captureSession();
    // A pause stops the session and its stream, so the count drops to zero. Resuming starts one
    // new stream on the same session.
    camera->setCameraPause(true);
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(device->liveStreams(), 0);
    camera->setCameraPause(false);
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(device->liveStreams(), 1);
}

// In the first case, 1280 × 720 is not in the preset table, and 640 × 480 wins over 352 × 288 even
// though it is listed later, so the table's order decides. In the second case, the ratio is 352 /
// 288. In the third, no listed size is in the table, so there is no preset.
TEST(TabCameraPresetTest, ThePresetIsTheFirstOfTheTableTheDeviceLists) {
    const struct {
        std::vector<FrameSize> listed;
        std::optional<FrameSize> preset;
        float ratio;
    } cases[] = {
        {{{1280, 720}, {352, 288}, {640, 480}}, FrameSize{640, 480}, 4.0f / 3.0f},
        {{{352, 288}, {320, 240}}, FrameSize{352, 288}, 352.0f / 288.0f},
        {{{1280, 720}, {320, 240}}, std::nullopt, 0},
    };
    for (const auto &device : cases) {
        // Only the listed sizes count, through supportsFrameSize.
        ScriptedDevice listing;
        listing.sizes = device.listed;
        const std::optional<TabCamera::Preset> preset = TabCamera::choosePreset(listing);
        ASSERT_EQ(preset.has_value(), device.preset.has_value());
        if (preset) {
            EXPECT_EQ(preset->size, *device.preset);
            EXPECT_EQ(preset->ratio, device.ratio);
        }
    }
}

} // namespace
