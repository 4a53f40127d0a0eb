/*
 * Tests Application: how it stacks windows by level and key status, and how it switches the screen
 * saver only when the idle timer changes. They also cover how it passes a memory warning to the
 * controllers on screen and drives the delegate and notifications through launch, focus,
 * background and termination. Finally they show how it composes its windows into one native
 * window's frame and input. The base fixture builds a notification center, an ApplicationState
 * over it, and an Application given both, with a callback that logs each screen-saver switch.
 * ApplicationLifeCycleTest logs delegate calls and five notifications into one list.
 * ApplicationLayersTest stacks four windows of different levels over an offscreen GL surface.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/support/RecordingApplicationDelegate.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TouchRecordingView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::ApplicationState;
using platform::Notification;
using platform::NotificationCenterImpl;
using testsupport::RecordingApplicationDelegate;

namespace {

// Logs its name when warned, to show which controllers the warning reached and in what order.
class WarnedController : public ViewController {
public:
    WarnedController(std::string name, std::vector<std::string> &log)
        : _name(std::move(name)), _log(log) {}

protected:
    void didReceiveMemoryWarning() override { _log.push_back(_name); }

private:
    std::string _name;
    std::vector<std::string> &_log;
};

class ApplicationTest : public ::testing::Test {
protected:
    // Members are built in declaration order. The center must therefore come before the state and
    // the application, which are given it, and the state before the application.
    NotificationCenterImpl _center;
    ApplicationState _state{_center};
    std::vector<bool> _screenSaver;
    Application _application{_center, [this](bool enabled) { _screenSaver.push_back(enabled); },
                             _state};
    Window _main{{320, 480}, 1, nullptr};
    Window _alert{{320, 480}, 1, nullptr};
    Window _other{{320, 480}, 1, nullptr};
};

TEST_F(ApplicationTest, WindowsStackByLevelAndTheKeyOneGoesOnTopOfItsLevel) {
    // Tracing the order, back to front: the alert window sits at alertLevel, above everything.
    // _main joins the normal level and _other follows it there, giving main, other, alert. Making
    // _main key again lifts it to the top of its level: other, main, alert. Removing the key
    // window leaves no key window.
    _application.addWindow(_alert, Application::alertLevel);
    _application.makeKeyAndVisible(_main);
    _application.addWindow(_other);
    EXPECT_EQ(_application.windows(), (std::vector<Window *>{&_main, &_other, &_alert}));
    _application.makeKeyAndVisible(_main);
    EXPECT_EQ(_application.keyWindow(), &_main);
    EXPECT_EQ(_application.windows(), (std::vector<Window *>{&_other, &_main, &_alert}));
    _application.removeWindow(_main);
    EXPECT_EQ(_application.keyWindow(), nullptr);
}

TEST_F(ApplicationTest, TheIdleTimerSwitchesTheScreenSaverOnChangesOnly) {
    // The callback receives the opposite of the idle-timer flag, and only on a change. true
    // switches the screen saver off (false), the repeated true sends nothing, and false switches
    // it back on (true).
    _application.setIdleTimerDisabled(true);
    _application.setIdleTimerDisabled(true);
    _application.setIdleTimerDisabled(false);
    EXPECT_EQ(_screenSaver, (std::vector<bool>{false, true}));
}

// The warning reaches the controllers on screen (the selected tab, what it presents) and not
// the tabs that do not show; then the notification goes out.
TEST_F(ApplicationTest, AMemoryWarningReachesTheControllersOnScreen) {
    // The controllers write into log, so the root is cleared at the end before log goes out of
    // scope. _main is a fixture member that outlives the test body. The hidden tab never appears
    // in the log, and the notification comes after every controller.
    std::vector<std::string> log;
    const auto token =
        _center.addObserver(Application::didReceiveMemoryWarningNotification,
                            [&log](const Notification &) { log.push_back("posted"); });
    auto tabs = std::make_shared<TabBarController>();
    auto shown = std::make_shared<WarnedController>("shown", log);
    tabs->setViewControllers({shown, std::make_shared<WarnedController>("hidden", log)});
    _main.setRootViewController(tabs);
    shown->presentViewController(std::make_shared<WarnedController>("presented", log),
                                 ViewController::PresentationStyle::fullScreen, false);
    _application.makeKeyAndVisible(_main);
    _application.receiveMemoryWarning();
    EXPECT_EQ(log, (std::vector<std::string>{"shown", "presented", "posted"}));
    _center.removeObserver(token);
    _main.setRootViewController(nullptr);
}

// The delegate and the state's notifications, logged side by side.
class ApplicationLifeCycleTest : public ApplicationTest {
protected:
    // The delegate writes into the same _log as the observers, so their interleaving can be
    // checked.
    void SetUp() override {
        for (const char *name :
             {ApplicationState::didEnterBackgroundNotification,
              ApplicationState::willEnterForegroundNotification,
              Application::didReceiveMemoryWarningNotification,
              Application::willResignActiveNotification, Application::willTerminateNotification}) {
            _tokens.push_back(_center.addObserver(
                name, [this](const Notification &note) { _log.push_back(note.name); }));
        }
        _application.setDelegate(&_delegate);
    }
    void TearDown() override {
        // The observers capture this, so they are removed before the fixture goes away.
        for (const auto token : _tokens) {
            _center.removeObserver(token);
        }
    }

    // _log is declared before _delegate, which is built holding a reference to it.
    std::vector<std::string> _log;
    RecordingApplicationDelegate _delegate{_log};
    std::vector<platform::NotificationCenter::ObserverToken> _tokens;
};

// Each step is a move of the desktop; what the delegate and the observers hear follows the
// application's own state, so repeated or impossible moves say nothing.
TEST_F(ApplicationLifeCycleTest, TheDelegateHearsEveryActualMoveInOrder) {
    using Steps = std::vector<std::string>;
    const struct {
        const char *move;
        std::function<void(Application &)> step;
        Steps expected;
    } steps[] = {
        {"launch", [](Application &a) { EXPECT_TRUE(a.launch()); }, {"launch", "active"}},
        {"focus lost",
         [](Application &a) { a.setHasFocus(false); },
         {"resign", Application::willResignActiveNotification}},
        {"focus lost again", [](Application &a) { a.setHasFocus(false); }, {}},
        {"focus gained", [](Application &a) { a.setHasFocus(true); }, {"active"}},
        {"minimised",
         [](Application &a) { a.enterBackground(); },
         {"resign", Application::willResignActiveNotification, "background",
          ApplicationState::didEnterBackgroundNotification}},
        {"minimised again", [](Application &a) { a.enterBackground(); }, {}},
        // The focus comes and goes in the background without making the application active.
        {"focus gained in the background", [](Application &a) { a.setHasFocus(true); }, {}},
        {"focus lost in the background", [](Application &a) { a.setHasFocus(false); }, {}},
        {"restored without the focus",
         [](Application &a) { a.enterForeground(); },
         {"foreground", ApplicationState::willEnterForegroundNotification}},
        {"restored again", [](Application &a) { a.enterForeground(); }, {}},
        {"focus gained", [](Application &a) { a.setHasFocus(true); }, {"active"}},
        {"memory warning",
         [](Application &a) { a.receiveMemoryWarning(); },
         {"memory warning", Application::didReceiveMemoryWarningNotification}},
        {"closed",
         [](Application &a) { a.terminate(); },
         {"resign", Application::willResignActiveNotification, "terminate",
          Application::willTerminateNotification}},
        {"closed again", [](Application &a) { a.terminate(); }, {}},
        {"focus after the end", [](Application &a) { a.setHasFocus(true); }, {}},
        {"minimised after the end", [](Application &a) { a.enterBackground(); }, {}},
    };
    // The log is cleared before each step, so each expected list covers that step alone. Tracing
    // "closed": from active, termination first resigns and then terminates. After that, no move is
    // heard at all.
    for (const auto &step : steps) {
        _log.clear();
        step.step(_application);
        EXPECT_EQ(_log, step.expected) << step.move;
    }
    EXPECT_FALSE(_application.isActive());
}

// Launched without the focus, the application waits for it; ended from the background, it has
// nothing to resign. The delegate's answer is the launch's.
TEST_F(ApplicationLifeCycleTest, ALaunchWithoutFocusAndAnEndFromTheBackground) {
    // This delegate answers false, so launch() returns false. The focus was lost before the
    // launch, so nothing says "active". Ending from the background has nothing to resign, so
    // "resign" is missing before "terminate".
    RecordingApplicationDelegate failing{_log, false};
    _application.setDelegate(&failing);
    _application.setHasFocus(false);
    EXPECT_FALSE(_application.launch());
    EXPECT_FALSE(_application.isActive());
    _application.enterBackground();
    _application.terminate();
    EXPECT_EQ(_log, (std::vector<std::string>{
                        "launch", "background", ApplicationState::didEnterBackgroundNotification,
                        "terminate", Application::willTerminateNotification}));
}

// A view that takes the keys, and logs them with its name.
class KeyTakingView : public View {
public:
    KeyTakingView(std::string name, std::vector<std::string> &log)
        : _name(std::move(name)), _log(log) {}
    bool canBecomeFirstResponder() const override { return true; }
    void keyDown(Key) override { _log.push_back(_name + " key"); }

private:
    std::string _name;
    std::vector<std::string> &_log;
};

// An offscreen native window of 160 x 120 points (blue) and three windows without a surface:
// one of the normal level with a red strip at the bottom, a status-bar window with a green
// strip at the top, and an alert window that dims everything and shows a white box.
class ApplicationLayersTest : public ApplicationTest {
protected:
    // Stacking, bottom to top: the native window made key at the normal level, then _layer added
    // after it at that level. The status bar follows at its level, and the alert window sits on
    // top. Each window also gets a KeyTakingView named after its place in _keyTakers: 0 native, 1
    // layer, 2 status bar, 3 alert.
    void SetUp() override {
        auto surface = platform::OffscreenGLSurface::open(160, 120);
        ASSERT_TRUE(surface) << surface.error();
        _native = std::make_unique<Window>(Size{160, 120}, 1, std::move(surface).value());
        _native->rootView()->setBackgroundColour(Colour{0, 0, 1, 1});
        _layer.rootView()->addSubview(_redStrip);
        _redStrip->setBackgroundColour(Colour{1, 0, 0, 1});
        _statusBar.rootView()->addSubview(_greenStrip);
        _greenStrip->setBackgroundColour(Colour{0, 1, 0, 1});
        _alertWindow.rootView()->setBackgroundColour(Colour{0, 0, 0, 0.5f});
        _alertWindow.rootView()->addSubview(_box);
        _box->setBackgroundColour(Colour{1, 1, 1, 1});
        for (Window *window : {_native.get(), &_layer, &_statusBar, &_alertWindow}) {
            window->rootView()->addSubview(
                std::make_shared<KeyTakingView>(std::to_string(_keyTakers.size()), _log));
            _keyTakers.push_back(window->rootView()->subviews().back());
        }
        _application.addWindow(_alertWindow, Application::alertLevel);
        _application.makeKeyAndVisible(*_native);
        _application.addWindow(_statusBar, Application::statusBarLevel);
        _application.addWindow(_layer);
    }
    // The Application lives in the base fixture and outlives these windows, so each window is
    // removed before it is destroyed.
    void TearDown() override {
        for (Window *window : {&_layer, &_statusBar, &_alertWindow}) {
            _application.removeWindow(*window);
        }
        if (_native) {
            _application.removeWindow(*_native);
        }
    }

    std::vector<std::string> _log;
    std::unique_ptr<Window> _native;
    Window _layer{{160, 120}, 1, nullptr};
    Window _statusBar{{160, 120}, 1, nullptr};
    Window _alertWindow{{160, 120}, 1, nullptr};
    // The red strip covers y 100 to 120 at the bottom and the green one y 0 to 20 at the top. The
    // box spans x 40 to 120 and y 30 to 90.
    std::shared_ptr<testsupport::TouchRecordingView> _redStrip =
        std::make_shared<testsupport::TouchRecordingView>(Rect{{0, 100}, {160, 20}}, _log, "red");
    std::shared_ptr<testsupport::TouchRecordingView> _greenStrip =
        std::make_shared<testsupport::TouchRecordingView>(Rect{{0, 0}, {160, 20}}, _log, "green");
    std::shared_ptr<testsupport::TouchRecordingView> _box =
        std::make_shared<testsupport::TouchRecordingView>(Rect{{40, 30}, {80, 60}}, _log, "box");
    std::vector<std::shared_ptr<View>> _keyTakers;
};

TEST_F(ApplicationLayersTest, TheNativeWindowDrawsTheOthersByLevel) {
    EXPECT_EQ(_native->shownWindows(),
              (std::vector<Window *>{_native.get(), &_layer, &_statusBar, &_alertWindow}));
    _native->renderFrame(0);
    const auto frame = _native->surface()->readPixels();
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_TRUE(testsupport::matchesReference(
        frame.value(), TESTS_PLATFORM_UI_DIRECTORY "/reference", "window-layers.png"));
    // (80, 60) falls inside the box. The other probes fall under the alert's half-transparent
    // black, so each full 255 channel shows as about 128. That includes the status bar, which lies
    // below the alert level.
    const struct {
        const char *what;
        int x, y;
        platform::RgbaImage::Pixel shown;
    } probes[] = {
        {"the alert's box, above all", 80, 60, {255, 255, 255, 255}},
        {"the native window, dimmed", 150, 60, {0, 0, 128, 255}},
        {"the normal layer, dimmed", 5, 110, {128, 0, 0, 255}},
        {"the status bar, dimmed", 5, 10, {0, 128, 0, 255}},
    };
    for (const auto &probe : probes) {
        EXPECT_PRED2(testsupport::closeTo, frame.value().pixel(probe.x, probe.y), probe.shown)
            << probe.what;
    }

    // Taken out, a window neither draws nor takes touches.
    _application.removeWindow(_alertWindow);
    // Without the alert window, (150, 60) shows the native window's full blue again.
    _native->renderFrame(0);
    EXPECT_PRED2(testsupport::closeTo, _native->surface()->readPixels().value().pixel(150, 60),
                 (platform::RgbaImage::Pixel{0, 0, 255, 255}));
}

// A touch goes to the topmost window that shows, for its whole life; keys go to the key window;
// a resize of the native window reaches its layers.
TEST_F(ApplicationLayersTest, TouchesGoToTheTopmostShownWindowAndKeysToTheKeyOne) {
    for (const auto &taker : _keyTakers) {
        ASSERT_TRUE(taker->becomeFirstResponder());
    }
    // Touch 1 begins at (5, 110) on the full-size alert window, which keeps the touch after being
    // hidden. Touch 2 reaches the red strip, whose own coordinates are (5, 10), since 110 - 100 =
    // 10. The first key goes to the native key window (0), and after the status bar becomes key,
    // to it (2).
    _native->handleTouches(Touch::Phase::began, {{1, {5, 110}}}, 0);
    _alertWindow.rootView()->setHidden(true);
    _statusBar.rootView()->setHidden(true);
    _native->handleTouches(Touch::Phase::ended, {{1, {6, 110}}}, 0);
    _native->handleTouches(Touch::Phase::began, {{2, {5, 110}}}, 0);
    _native->handleTouches(Touch::Phase::ended, {{2, {5, 110}}}, 0);
    _native->handleKey(Key::enter);
    _application.makeKeyAndVisible(_statusBar);
    _native->handleKey(Key::enter);
    EXPECT_EQ(_log,
              (std::vector<std::string>{
                  // The alert took the touch that began on it (outside its box) and kept
                  // it once hidden; hidden with the status bar's, it lets the next one
                  // through to the layer below them.
                  "red began (5,10 was 5,10)", "red ended (5,10 was 5,10)", "0 key", "2 key"}));

    // Resizing the native window also resizes every window layered on it.
    _native->setSize({200, 100});
    EXPECT_EQ(_alertWindow.size(), (Size{200, 100}));
    EXPECT_EQ(_layer.size(), (Size{200, 100}));
}

} // namespace
