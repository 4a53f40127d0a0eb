#include "platform/ui/Window.h"

#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "tests/support/TouchRecordingView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using namespace platform::ui;
using Phase = Touch::Phase;
using testsupport::TouchRecordingView;

namespace {

// Two views side by side in a 200 x 100 window: left at (0, 0) and right at (100, 0), each
// 100 x 100; right takes several touches, left one at a time.
class WindowTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        _right->setMultipleTouchEnabled(true);
        _window.rootView()->addSubview(_left);
        _window.rootView()->addSubview(_right);
    }

    void send(Phase phase, std::vector<Window::TouchInput> inputs) {
        _window.handleTouches(phase, inputs, _time += 0.01);
    }

    std::vector<std::string> _log;
    Window _window{{200, 100}, 1, nullptr};
    std::shared_ptr<TouchRecordingView> _left =
        std::make_shared<TouchRecordingView>(Rect{{0, 0}, {100, 100}}, _log, "left");
    std::shared_ptr<TouchRecordingView> _right =
        std::make_shared<TouchRecordingView>(Rect{{100, 0}, {100, 100}}, _log, "right");
    double _time = 0;
};

TEST_F(WindowTouchTest, EachTouchReportsTheLastLocationReportedForItAsPrevious) {
    const struct {
        Phase phase;
        std::vector<Window::TouchInput> inputs;
        std::vector<std::string> expected;
    } steps[] = {
        // Two fingers in one callback on the right view: one batch.
        {Phase::began,
         {{1, {110, 10}}, {2, {150, 50}}},
         {"right began (10,10 was 10,10) (50,50 was 50,50)"}},
        {Phase::moved, {{1, {120, 15}}}, {"right moved (20,15 was 10,10)"}},
        {Phase::moved,
         {{1, {125, 20}}, {2, {155, 55}}},
         {"right moved (25,20 was 20,15) (55,55 was 50,50)"}},
        // A finger that leaves its view's frame still belongs to it.
        {Phase::moved, {{2, {40, 55}}}, {"right moved (-60,55 was 55,55)"}},
        {Phase::ended, {{2, {41, 56}}}, {"right ended (-59,56 was -60,55)"}},
        // A move of a source that never began, or of one that has ended, reaches nobody.
        {Phase::moved, {{2, {45, 60}}, {7, {10, 10}}}, {}},
        // A new touch on the left view while the right one's first finger is still down.
        {Phase::began, {{3, {10, 10}}}, {"left began (10,10 was 10,10)"}},
        {Phase::moved,
         {{1, {126, 21}}, {3, {12, 12}}},
         {"right moved (26,21 was 25,20)", "left moved (12,12 was 10,10)"}},
        {Phase::cancelled,
         {{1, {126, 21}}, {3, {12, 12}}},
         {"right cancelled (26,21 was 26,21)", "left cancelled (12,12 was 12,12)"}},
    };
    for (const auto &step : steps) {
        _log.clear();
        send(step.phase, step.inputs);
        EXPECT_EQ(_log, step.expected);
    }
    EXPECT_EQ(_window.touchCount(), 0u);
}

TEST_F(WindowTouchTest, AViewWithoutMultipleTouchGetsOnlyItsFirstTouch) {
    send(Phase::began, {{1, {10, 10}}});
    send(Phase::began, {{2, {20, 20}}});
    send(Phase::moved, {{1, {11, 11}}, {2, {21, 21}}});
    send(Phase::ended, {{1, {11, 11}}});
    // The second touch stays ignored for its whole life, also once the first has lifted.
    send(Phase::ended, {{2, {22, 22}}});
    EXPECT_EQ(_log, (std::vector<std::string>{"left began (10,10 was 10,10)",
                                              "left moved (11,11 was 10,10)",
                                              "left ended (11,11 was 11,11)"}));
    EXPECT_EQ(_window.touchCount(), 0u);
}

TEST_F(WindowTouchTest, CancellingAllReachesEveryViewWithATouchDown) {
    send(Phase::began, {{1, {10, 10}}, {2, {150, 20}}});
    _log.clear();
    _window.cancelAllTouches(1);
    EXPECT_EQ(_log, (std::vector<std::string>{"left cancelled (10,10 was 10,10)",
                                              "right cancelled (50,20 was 50,20)"}));
    EXPECT_EQ(_window.touchCount(), 0u);
}

// Views that do not handle touches pass them up their superview chain.
TEST(WindowTouchForwardingTest, UnhandledTouchesGoToTheSuperview) {
    std::vector<std::string> log;
    Window window({100, 100}, 1, nullptr);
    auto handler = std::make_shared<TouchRecordingView>(Rect{{10, 10}, {80, 80}}, log, "handler");
    handler->addSubview(std::make_shared<View>(Rect{{10, 10}, {20, 20}}));
    window.rootView()->addSubview(handler);
    window.handleTouches(Phase::began, {{1, {25, 25}}}, 0);
    EXPECT_EQ(log, std::vector<std::string>{"handler began (15,15 was 15,15)"});
}

// A window is never smaller than its interface can be laid out in: a smaller size, asked for by
// the program or by the user's resize, is held at the minimum in the side that is too small.
TEST(WindowSizeTest, ASizeBelowTheMinimumIsHeldAtIt) {
    Window window({400, 600}, 1, nullptr);
    window.setMinimumSize({320, 320});
    const struct {
        Size asked;
        Size held;
    } cases[] = {
        {{100, 100}, {320, 320}},
        {{1000, 200}, {1000, 320}},
        {{330, 700}, {330, 700}},
    };
    for (const auto &testCase : cases) {
        window.setSize(testCase.asked);
        EXPECT_EQ(window.size(), testCase.held);
        EXPECT_EQ(window.rootView()->bounds().size, testCase.held);
    }
    window.setMinimumSize({500, 800});
    EXPECT_EQ(window.size(), (Size{500, 800}));
}

// A controller that logs the rotation steps it hears, allowing the orientations it is given.
class RotatingController : public ViewController {
public:
    RotatingController(std::vector<std::string> &log, unsigned orientations)
        : _orientations(orientations), _log(log) {}
    unsigned supportedInterfaceOrientations() const override { return _orientations; }
    unsigned _orientations; // the cases change it

protected:
    void willRotateToInterfaceOrientation(InterfaceOrientation target, double duration) override {
        _log.push_back("will " + std::to_string(int(target)) + " in " + std::to_string(duration));
    }
    void willAnimateRotationToInterfaceOrientation(InterfaceOrientation target, double) override {
        _log.push_back("animate " + std::to_string(int(target)));
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation previous) override {
        _log.push_back("did from " + std::to_string(int(previous)));
    }

private:
    std::vector<std::string> &_log;
};

// A 320 x 480 window and its root controller: resizing the window and setting the device's
// orientation rotate the interface where the controller allows it.
class WindowRotationTest : public ::testing::Test {
protected:
    void show(unsigned orientations) {
        _controller = std::make_shared<RotatingController>(_log, orientations);
        _window.setScreen(&_screen);
        _window.setRootViewController(_controller);
    }

    std::vector<std::string> _log;
    Screen _screen{{320, 480}, 1};
    Window _window{{320, 480}, 1, nullptr};
    std::shared_ptr<RotatingController> _controller;
};

TEST_F(WindowRotationTest, AWideWindowRotatesAnInterfaceThatAllowsLandscape) {
    show(orientationMaskAll);
    EXPECT_EQ(_window.interfaceOrientation(), InterfaceOrientation::portrait);
    _window.setSize({480, 320});
    // A wide window is a device held landscape left, which shows the interface landscape right.
    EXPECT_EQ(_log, (std::vector<std::string>{"will 3 in 0.300000", "animate 3", "did from 1"}));
    EXPECT_EQ(_window.interfaceOrientation(), InterfaceOrientation::landscapeRight);
    EXPECT_EQ(_controller->view()->frame(), (Rect{{0, 0}, {480, 320}}));
    EXPECT_TRUE(_controller->view()->transform().isIdentity());
    EXPECT_EQ(_controller->interfaceOrientation(), InterfaceOrientation::landscapeRight);
}

// The device's orientation at start (the program's option) turns the interface from the moment
// the root controller is shown, as a later turn of the device does.
TEST_F(WindowRotationTest, TheDeviceOrientationHoldsFromTheStart) {
    const struct {
        DeviceOrientation device;
        InterfaceOrientation interface;
    } cases[] = {
        {DeviceOrientation::portraitUpsideDown, InterfaceOrientation::portraitUpsideDown},
        {DeviceOrientation::landscapeLeft, InterfaceOrientation::landscapeRight},
        {DeviceOrientation::landscapeRight, InterfaceOrientation::landscapeLeft},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(int(testCase.device));
        Window window({320, 480}, 1, nullptr);
        _screen.setDeviceOrientation(testCase.device);
        window.setScreen(&_screen);
        auto controller = std::make_shared<RotatingController>(_log, orientationMaskAll);
        window.setRootViewController(controller);
        EXPECT_EQ(window.interfaceOrientation(), testCase.interface);
        EXPECT_FALSE(window.rootView()->transform().isIdentity());
        const Size shown = controller->view()->bounds().size;
        EXPECT_EQ(shown, (testCase.interface == InterfaceOrientation::portraitUpsideDown
                              ? Size{320, 480}
                              : Size{480, 320}));
        window.setRootViewController(nullptr);
    }
}

// The orientation lock as the tabs keep it: only the orientation of the last rotation.
class LockedController : public ViewController {
public:
    unsigned supportedInterfaceOrientations() const override {
        return 1u << static_cast<unsigned>(_recorded);
    }
    InterfaceOrientation _recorded = InterfaceOrientation::portrait;

protected:
    void willRotateToInterfaceOrientation(InterfaceOrientation target, double) override {
        _recorded = target;
    }
};

// A window the user makes wide is no phone held sideways: the interface stands upright in it and
// is laid out for its shape whatever the lock says, and the device counts as held so from then
// on, so that asking the device again changes nothing. Back to tall, it is portrait again.
TEST_F(WindowRotationTest, AWindowMadeWideIsLaidOutWideAndUprightWhateverTheLock) {
    for (const std::optional<DeviceOrientation> device :
         {std::optional<DeviceOrientation>{}, std::optional(DeviceOrientation::portrait)}) {
        SCOPED_TRACE(device ? "held portrait" : "held as the window");
        Window window({320, 480}, 1, nullptr);
        _screen.setDeviceOrientation(device);
        window.setScreen(&_screen);
        auto controller = std::make_shared<LockedController>();
        window.setRootViewController(controller);
        window.setSize({1000, 700});
        EXPECT_EQ(window.interfaceOrientation(), InterfaceOrientation::landscapeRight);
        EXPECT_TRUE(window.rootView()->transform().isIdentity());
        EXPECT_EQ(controller->view()->frameInWindow(), (Rect{{0, 0}, {1000, 700}}));
        EXPECT_EQ(controller->_recorded, InterfaceOrientation::landscapeRight);
        window.attemptRotationToDeviceOrientation();
        EXPECT_EQ(window.interfaceOrientation(), InterfaceOrientation::landscapeRight);

        window.setSize({320, 480});
        EXPECT_EQ(window.interfaceOrientation(), InterfaceOrientation::portrait);
        EXPECT_TRUE(window.rootView()->transform().isIdentity());
        EXPECT_EQ(controller->view()->frameInWindow(), (Rect{{0, 0}, {320, 480}}));
        window.setRootViewController(nullptr);
    }
}

TEST_F(WindowRotationTest, TheDeviceOrientationChoosesAmongTheAllowedOnes) {
    const struct {
        const char *what;
        unsigned allowed;
        DeviceOrientation device;
        InterfaceOrientation expected;
    } cases[] = {
        {"upside down allowed", orientationMaskAll, DeviceOrientation::portraitUpsideDown,
         InterfaceOrientation::portraitUpsideDown},
        {"upside down refused", orientationMaskAllButUpsideDown,
         DeviceOrientation::portraitUpsideDown, InterfaceOrientation::portrait},
        {"face up keeps the interface as it is", orientationMaskAll, DeviceOrientation::faceUp,
         InterfaceOrientation::portrait},
        {"landscape only, held upright", orientationMaskLandscapeLeft, DeviceOrientation::portrait,
         InterfaceOrientation::landscapeLeft},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        _screen.setDeviceOrientation(DeviceOrientation::portrait);
        show(orientationMaskPortrait);
        _controller->_orientations = testCase.allowed;
        _screen.setDeviceOrientation(testCase.device);
        _window.attemptRotationToDeviceOrientation();
        EXPECT_EQ(_window.interfaceOrientation(), testCase.expected);
        const bool turned = testCase.expected != InterfaceOrientation::portrait;
        EXPECT_EQ(_window.rootView()->transform().isIdentity(), !turned);
        const Rect shown = _controller->view()->frameInWindow();
        EXPECT_NEAR(shown.origin.x, 0, 1e-9);
        EXPECT_NEAR(shown.origin.y, 0, 1e-9);
        EXPECT_NEAR(shown.size.width, 320, 1e-9);
    }
}

// The device turned on its side with the window still tall: the whole interface turns, the
// status bar along the window's long side where the interface's top now is, and everything laid
// out for the turned size. When the window then takes the wide shape (a phone's compositor
// turning its output), that is a new size, never a second turn: the interface stays upright
// in it, and its controller hears of no rotation.
TEST_F(WindowRotationTest, TheStatusBarTurnsWithTheInterfaceAndAWideWindowIsNoSecondTurn) {
    const struct {
        DeviceOrientation device;
        InterfaceOrientation interface;
        Rect statusBar; // in the tall window's points
    } cases[] = {
        {DeviceOrientation::landscapeLeft,
         InterfaceOrientation::landscapeRight,
         {{300, 0}, {20, 480}}},
        {DeviceOrientation::landscapeRight,
         InterfaceOrientation::landscapeLeft,
         {{0, 0}, {20, 480}}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(int(testCase.device));
        _window.setSize({320, 480});
        _screen.setDeviceOrientation(DeviceOrientation::portrait);
        show(orientationMaskAll);
        auto statusBar = std::make_shared<StatusBar>([] { return std::string("12:00"); });
        _window.setStatusBar(statusBar);
        _screen.setDeviceOrientation(testCase.device);
        _window.attemptRotationToDeviceOrientation();
        EXPECT_EQ(_window.interfaceOrientation(), testCase.interface);
        EXPECT_EQ(_window.rootView()->bounds().size, (Size{480, 320}));
        EXPECT_EQ(_controller->view()->frame(), (Rect{{0, 0}, {480, 320}}));
        EXPECT_EQ(statusBar->frame(), (Rect{{0, 0}, {480, StatusBar::height}}));
        const Rect strip = statusBar->frameInWindow();
        EXPECT_NEAR(strip.left(), testCase.statusBar.left(), 1e-9);
        EXPECT_NEAR(strip.top(), testCase.statusBar.top(), 1e-9);
        EXPECT_NEAR(strip.size.width, testCase.statusBar.size.width, 1e-9);
        EXPECT_NEAR(strip.size.height, testCase.statusBar.size.height, 1e-9);

        _log.clear();
        _window.setSize({480, 320});
        EXPECT_TRUE(_log.empty()) << _log.front();
        EXPECT_EQ(_window.interfaceOrientation(), testCase.interface);
        EXPECT_TRUE(_window.rootView()->transform().isIdentity());
        EXPECT_EQ(_window.rootView()->frame(), (Rect{{0, 0}, {480, 320}}));
        EXPECT_EQ(statusBar->frameInWindow(), (Rect{{0, 0}, {480, StatusBar::height}}));
        _window.setStatusBar(nullptr);
    }
}

// With a view animator the interface turns over the rotation's duration, and did-rotate comes
// when it arrives.
TEST_F(WindowRotationTest, AnAnimatedRotationEndsWithDidRotate) {
    double now = 0;
    ViewAnimator animator([&now] { return now; });
    _window.setAnimator(&animator);
    show(orientationMaskAll);
    _screen.setDeviceOrientation(DeviceOrientation::portraitUpsideDown);
    _window.attemptRotationToDeviceOrientation();
    EXPECT_EQ(_log, (std::vector<std::string>{"will 2 in 0.300000", "animate 2"}));
    now = Window::rotationDuration / 2;
    _window.renderFrame(now);
    const Transform halfway = _window.rootView()->presentedTransform();
    EXPECT_NEAR(std::abs(std::atan2(halfway.b, halfway.a)), std::numbers::pi / 2, 0.2);
    now = 1;
    _window.renderFrame(now);
    EXPECT_EQ(_log.back(), "did from 1");
}

} // namespace
