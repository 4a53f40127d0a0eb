#include "platform/ui/Application.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::Notification;
using platform::NotificationCenterImpl;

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
    std::vector<bool> _screenSaver;
    Application _application{_center, [this](bool enabled) { _screenSaver.push_back(enabled); }};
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

} // namespace
