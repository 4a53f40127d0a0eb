// A tab as the shell shows it: in a navigation controller in a tab bar controller, the root of
// the key window, under the status bar, with the tab environment pointing at the application,
// the screen, the status bar, the main run loop and the notification centre. The run loop's
// timers and the window's view animations run on one clock that the test moves on; each move
// ends as a window's frame does, with a layout pass.
#pragma once

#include "app/tabs/ApplicationTabViewController.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "tests/app/tabs/TabsFixture.h"

#include <memory>

namespace tabstest {

class ShownTab {
public:
    static constexpr platform::ui::Size windowSize{320, 480};

    // In the given window (one that is never drawn when null), of windowSize.
    explicit ShownTab(std::unique_ptr<platform::ui::Window> window = nullptr)
        : _window(window ? std::move(window)
                         : std::make_unique<platform::ui::Window>(windowSize, 1, nullptr)) {
        this->window.setAnimator(&animator);
        this->window.setScreen(&screen);
        application.addWindow(this->window);
        application.makeKeyAndVisible(this->window);
    }
    ~ShownTab() {
        window.setRootViewController(nullptr);
        application.removeWindow(window);
    }
    ShownTab(const ShownTab &) = delete;
    ShownTab &operator=(const ShownTab &) = delete;

    // Shows the tab, with the overlay given in place of the default one.
    void showTab(std::shared_ptr<platform::ui::View> overlay = nullptr) {
        if (overlay) {
            tab->setFullScreenOverlay(std::move(overlay));
        }
        window.setRootViewController(tabs);
        tabs->setViewControllers({navigation});
        statusBar->setFrame({{0, 0}, {windowSize.width, platform::ui::StatusBar::height}});
        // The style the tab asks for, which the program's delegate sets at launch.
        statusBar->setStyle(tab->preferredStatusBarStyle());
        window.rootView()->addSubview(statusBar);
        layOut();
    }
    // Moves the clock on: due timers fire, the animations step, and what changed is laid out.
    void advance(double seconds) { advanceTo(now + seconds); }
    void advanceTo(double time) {
        now = time;
        loop.runOnce();
        animator.step();
        layOut();
    }
    // Toggles full screen and lets the animation end.
    void toggle() {
        tab->toggleFullScreen();
        advance(0.5);
    }
    InternalParentView &parent() { return *tab->contentParentView(); }
    // A touch's hit test on the content, as the window runs it.
    void touchContent() { window.rootView()->hitTest({160, 300}); }

private:
    // The layout pass of a frame (the window is never drawn here): the containers place their
    // children in the size they have now.
    void layOut() { window.rootView()->layoutIfNeeded(); }

    std::unique_ptr<platform::ui::Window> _window;

public:
    platform::ui::Window &window = *_window;
    double now = 100;
    platform::RunLoop loop{[this] { return now; }};
    platform::ui::ViewAnimator animator{[this] { return now; }};
    platform::NotificationCenterImpl center;
    platform::ui::Application application{center, [](bool) {}};
    // The screen the window fills, at the window's scale.
    platform::ui::Screen screen{windowSize, window.scale()};
    std::shared_ptr<platform::ui::StatusBar> statusBar =
        std::make_shared<platform::ui::StatusBar>(nullptr);
    ScopedTabEnvironment environment{
        {&application, &screen, statusBar.get(), nullptr, &loop, &center}};
    std::shared_ptr<ApplicationTabViewController> tab =
        std::make_shared<ApplicationTabViewController>();
    std::shared_ptr<platform::ui::NavigationController> navigation =
        std::make_shared<platform::ui::NavigationController>(tab);
    std::shared_ptr<platform::ui::TabBarController> tabs =
        std::make_shared<platform::ui::TabBarController>();
};

} // namespace tabstest
