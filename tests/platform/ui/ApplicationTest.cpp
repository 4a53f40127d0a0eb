#include "platform/ui/Application.h"

#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/support/RecordingApplicationDelegate.h"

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
    _application.setIdleTimerDisabled(true);
    _application.setIdleTimerDisabled(true);
    _application.setIdleTimerDisabled(false);
    EXPECT_EQ(_screenSaver, (std::vector<bool>{false, true}));
}

// The warning reaches the controllers on screen (the selected tab, what it presents) and not
// the tabs that do not show; then the notification goes out.
TEST_F(ApplicationTest, AMemoryWarningReachesTheControllersOnScreen) {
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
    void SetUp() override {
        for (const char *name : {ApplicationState::didEnterBackgroundNotification,
                                 ApplicationState::willEnterForegroundNotification,
                                 Application::didReceiveMemoryWarningNotification}) {
            _tokens.push_back(_center.addObserver(
                name, [this](const Notification &note) { _log.push_back(note.name); }));
        }
        _application.setDelegate(&_delegate);
    }
    void TearDown() override {
        for (const auto token : _tokens) {
            _center.removeObserver(token);
        }
    }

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
        {"focus lost", [](Application &a) { a.setHasFocus(false); }, {"resign"}},
        {"focus lost again", [](Application &a) { a.setHasFocus(false); }, {}},
        {"focus gained", [](Application &a) { a.setHasFocus(true); }, {"active"}},
        {"minimised",
         [](Application &a) { a.enterBackground(); },
         {"resign", "background", ApplicationState::didEnterBackgroundNotification}},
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
        {"closed", [](Application &a) { a.terminate(); }, {"resign", "terminate"}},
        {"closed again", [](Application &a) { a.terminate(); }, {}},
        {"focus after the end", [](Application &a) { a.setHasFocus(true); }, {}},
        {"minimised after the end", [](Application &a) { a.enterBackground(); }, {}},
    };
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
    RecordingApplicationDelegate failing{_log, false};
    _application.setDelegate(&failing);
    _application.setHasFocus(false);
    EXPECT_FALSE(_application.launch());
    EXPECT_FALSE(_application.isActive());
    _application.enterBackground();
    _application.terminate();
    EXPECT_EQ(_log, (std::vector<std::string>{"launch", "background",
                                              ApplicationState::didEnterBackgroundNotification,
                                              "terminate"}));
}

} // namespace
