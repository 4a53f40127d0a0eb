// A tab's full screen in a window with a tab bar, a navigation bar and a status bar, on one clock
// for the run loop and the view animations: the toggle there and back (with and without the
// windows turning with the interface), its one linear animation, the overlay's visibility cycle
// after a touch, the overlay's place in the key window, and the position computations used while
// the windows do not turn.
#include "app/tabs/ApplicationTabViewController.h"
#include "platform/device/SystemVersion.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include "tests/app/tabs/CommonBundle.h"
#include "tests/app/tabs/ShownTab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

using namespace platform::ui;

namespace {

class FullScreenTest : public ::testing::Test, protected tabstest::ShownTab {
protected:
    ~FullScreenTest() override { platform::setSystemVersion(std::nullopt, std::nullopt); }

    void turnInterface(DeviceOrientation device) {
        screen.setDeviceOrientation(device);
        window.attemptRotationToDeviceOrientation();
        advance(Window::rotationDuration);
    }
};

TEST_F(FullScreenTest, TogglingTwiceRestoresTheContentTheBarsAndTheState) {
    for (const char *version : {"8.0", "7.1"}) {
        SCOPED_TRACE(version);
        platform::setSystemVersion(std::nullopt, version);
        showTab();
        View *const superview = parent().superview();
        const Rect frame = parent().frame();
        const Rect tabBar = tabs->tabBar()->frame();

        toggle();
        EXPECT_TRUE(tab->isFullScreen());
        EXPECT_EQ(parent().superview(), window.rootView().get());
        EXPECT_EQ(parent().frameInWindow(), (Rect{{0, 0}, windowSize}));
        EXPECT_TRUE(statusBar->isStatusBarHidden());
        EXPECT_TRUE(navigation->isNavigationBarHidden());
        EXPECT_EQ(tabs->tabBar()->frame(),
                  (Rect{{tabBar.origin.x, tabBar.origin.y + 49}, tabBar.size}));
        EXPECT_EQ(tab->prevParentView().get(), superview);
        EXPECT_EQ(tab->prevFrame(), frame);

        toggle();
        EXPECT_FALSE(tab->isFullScreen());
        EXPECT_EQ(parent().superview(), superview);
        EXPECT_EQ(parent().frame(), frame);
        EXPECT_TRUE(parent().transform().isIdentity());
        EXPECT_FALSE(statusBar->isStatusBarHidden());
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        EXPECT_EQ(tabs->tabBar()->frame(), tabBar);
        window.setRootViewController(nullptr);
    }
}

// The window resized while in full screen: leaving lays the tab out for the window's size then,
// the tab bar along its bottom edge and the content between the bars, whatever size the window
// had when full screen began.
TEST_F(FullScreenTest, LeavingAfterAResizeLaysTheTabOutForTheWindowsSizeThen) {
    const struct Case {
        const char *what;
        std::vector<Size> sizes; // in full screen, in turn
    } cases[] = {
        {"shorter and back", {{320, 320}, {320, 480}}},
        {"shorter", {{320, 400}}},
        {"wider, as high", {{900, 480}}},
        {"wide and shorter", {{900, 320}}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        showTab();
        toggle();
        for (const Size size : test.sizes) {
            window.setSize(size);
            advance(0.1);
        }
        toggle();
        const Size now = window.size();
        const double barsAbove = window.statusBarInset() + NavigationController::barHeight;
        EXPECT_EQ(tabs->tabBar()->frameInWindow(),
                  (Rect{{0, now.height - TabBarController::barHeight},
                        {now.width, TabBarController::barHeight}}));
        EXPECT_EQ(parent().frameInWindow(),
                  (Rect{{0, barsAbove},
                        {now.width, now.height - barsAbove - TabBarController::barHeight}}));
        window.setRootViewController(nullptr);
        window.setSize(windowSize);
    }
}

// The shell builds its tab bar before its window becomes key, and selecting a tab there loads
// that tab's view: the tab finds its window when it first needs it, and goes full screen and
// back like any other.
TEST_F(FullScreenTest, AViewLoadedBeforeTheWindowBecameKeyGoesFullScreenAndBack) {
    application.removeWindow(window);
    ASSERT_EQ(application.keyWindow(), nullptr);
    ASSERT_NE(tab->view(), nullptr);
    application.addWindow(window);
    application.makeKeyAndVisible(window);
    showTab();
    const Rect frame = parent().frame();
    EXPECT_EQ(tab->parentWindow(), &window);

    toggle();
    EXPECT_TRUE(tab->isFullScreen());
    EXPECT_EQ(parent().frameInWindow(), (Rect{{0, 0}, windowSize}));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    touchContent();
    advance(0.5);
    EXPECT_EQ(tab->fullScreenOverlay()->alpha(), 1) << "the overlay after a touch";

    toggle();
    EXPECT_FALSE(tab->isFullScreen());
    EXPECT_EQ(parent().frame(), frame);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(FullScreenTest, TheMoveIsOneLinearAnimationOfFourTenthsOfASecond) {
    showTab();
    const Rect from = parent().frame();
    tab->toggleFullScreen();
    advance(0.1);
    const Rect quarter = parent().presentedFrame();
    EXPECT_NEAR(quarter.origin.y, from.origin.y * 0.75, 1e-6);
    EXPECT_NEAR(quarter.size.height, from.size.height + (windowSize.height - from.size.height) / 4,
                1e-6);
    advance(0.31);
    EXPECT_EQ(parent().presentedFrame(), (Rect{{0, 0}, windowSize}));
    EXPECT_FALSE(animator.isAnimating());
}

// Before version 8 the window does not turn with the interface: the content parent, moved into
// the window, is turned as the interface is, and covers the whole window. From version 8 on the
// windows turn by themselves: the content parent just takes the window's frame.
TEST_F(FullScreenTest, TheContentIsTurnedAsTheInterfaceOnlyBeforeVersion8AndCoversTheWindow) {
    for (const char *version : {"7.1", "8.0"}) {
        platform::setSystemVersion(std::nullopt, version);
        const bool turnsByHand = version[0] == '7';
        showTab();
        for (DeviceOrientation device :
             {DeviceOrientation::landscapeLeft, DeviceOrientation::portraitUpsideDown,
              DeviceOrientation::landscapeRight, DeviceOrientation::portrait}) {
            turnInterface(device);
            SCOPED_TRACE(std::string(version) + " in orientation " +
                         std::to_string(static_cast<int>(tab->interfaceOrientation())));
            const Rect frame = parent().frame();
            toggle();
            const Transform turned = parent().transform();
            const Transform interface = turnsByHand ? tabs->view()->transform() : Transform{};
            EXPECT_NEAR(turned.a, interface.a, 1e-9);
            EXPECT_NEAR(turned.b, interface.b, 1e-9);
            EXPECT_EQ(parent().frameInWindow(), (Rect{{0, 0}, windowSize}));
            toggle();
            EXPECT_EQ(parent().frame(), frame);
            EXPECT_TRUE(parent().transform().isIdentity());
        }
        window.setRootViewController(nullptr);
    }
}

// A tab with a window of its own (from version 8) shows its content there, behind the key
// window's bars: full screen covers that window, and the way back is to the tab's area.
TEST_F(FullScreenTest, WithItsOwnWindowTheContentCoversItAndReturnsBehindTheTabsArea) {
    platform::setSystemVersion(std::nullopt, "8.0");
    tab->setGlobalView(true);
    showTab();
    Window *own = tab->parentWindow();
    ASSERT_NE(own, &window);
    const Rect area = tab->view()->frameInWindow();

    toggle();
    EXPECT_EQ(parent().superview(), own->rootView().get());
    EXPECT_EQ(parent().frame(), (Rect{{0, 0}, windowSize}));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    toggle();
    EXPECT_EQ(parent().frame(), area);
    EXPECT_EQ(own->rootView()->subviews().front().get(), &parent()) << "at the back";
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

// The computations serve the turn by hand, before windows turn themselves.
TEST_F(FullScreenTest, ThePositionComputationsFollowTheInterfaceOrientation) {
    platform::setSystemVersion(std::nullopt, "7.1");
    showTab();
    // A view at (30, 40), 100 by 50, directly in the unturned window: its window points are
    // its own plus (30, 40).
    auto view = std::make_shared<View>(Rect{{30, 40}, {100, 50}});
    window.rootView()->addSubview(view);
    const struct Case {
        DeviceOrientation device;
        Point forth;
        Point back;
    } cases[] = {
        {DeviceOrientation::portrait, {30, 40}, {30, 40}},
        {DeviceOrientation::portraitUpsideDown, {130, 90}, {320 - 30, 480 - 40}},
        // Landscape right: the window point of (0, 50) is (30, 90), exchanged.
        {DeviceOrientation::landscapeLeft, {90, 30}, {40, 320 - 30}},
        // Landscape left: the window point of (100, 0) is (130, 40), exchanged.
        {DeviceOrientation::landscapeRight, {40, 130}, {480 - 40, 30}},
    };
    for (const Case &test : cases) {
        turnInterface(test.device);
        SCOPED_TRACE(static_cast<int>(tab->interfaceOrientation()));
        EXPECT_EQ(tab->convertForthPositionAbsoluteOf(*view), test.forth);
        EXPECT_EQ(tab->convertBackPositionAbsoluteOf(*view), test.back);
    }
}

TEST_F(FullScreenTest, TheShellsOverlayMovesToTheKeyWindowCornerAndStaysThere) {
    auto overlay = std::make_shared<Button>(Rect{{10, 10}, {30, 30}});
    showTab(overlay);
    EXPECT_EQ(overlay->superview(), &parent());
    EXPECT_EQ(overlay->alpha(), 0);

    toggle();
    EXPECT_EQ(overlay->superview(), window.rootView().get());
    EXPECT_EQ(overlay->frame(), (Rect{{0, 0}, {100, 100}}));
    EXPECT_EQ(window.rootView()->subviews().back(), overlay) << "in front";

    toggle();
    EXPECT_EQ(overlay->superview(), window.rootView().get());
    EXPECT_EQ(overlay->frame(), (Rect{{0, 0}, {100, 100}}));
    EXPECT_EQ(overlay->alpha(), 0);
}

TEST_F(FullScreenTest, ATouchInFullScreenShowsTheOverlayForASecondAndFadesItOut) {
    auto overlay = std::make_shared<Button>(Rect{{10, 10}, {30, 30}});
    showTab(overlay);
    toggle();
    touchContent();
    touchContent(); // several hit tests of one touch start one cycle
    // Moments after the touch and the overlay's alpha then, as shown. Each step begins when
    // the clock first stands at or past its due time, so the moments lie just past them.
    const struct Moment {
        double at;
        float alpha;
    } moments[] = {
        {0.005, 0},     // not yet woken
        {0.0101, 0},    // fading in from here
        {0.2101, 0.5},  // half way, on the ease-in-ease-out curve
        {0.4102, 1},    // shown; the fade-out is due 1 s later
        {1.4, 1},       // still shown
        {1.4103, 1},    // fading out from here
        {1.6103, 0.55}, // half way down to 0.1
        {1.8104, 0},    // at 0.1 and then hidden
    };
    const double touched = now;
    for (const Moment &moment : moments) {
        advanceTo(touched + moment.at);
        EXPECT_NEAR(overlay->presentedAlpha(), moment.alpha, 1e-3) << "at " << moment.at;
    }
    EXPECT_EQ(overlay->alpha(), 0);
}

TEST_F(FullScreenTest, ATouchDuringTheFadeOutBringsTheOverlayBackAndATapOnItLeaves) {
    auto overlay = std::make_shared<Button>(Rect{{10, 10}, {30, 30}});
    overlay->addTarget([this](Button &) { tab->toggleFullScreen(); }, Button::touchUpInside);
    showTab(overlay);
    toggle();
    touchContent();
    const double touched = now;
    for (double at : {0.0101, 0.4102, 1.4103, 1.6103}) {
        advanceTo(touched + at);
    }
    ASSERT_NEAR(overlay->presentedAlpha(), 0.55, 1e-3) << "half way through the fade-out";
    touchContent();
    for (double at : {1.6204, 2.2}) {
        advanceTo(touched + at);
    }
    EXPECT_EQ(overlay->presentedAlpha(), 1);

    window.handleTouches(Touch::Phase::began, {{1, {20, 20}}}, now);
    window.handleTouches(Touch::Phase::ended, {{1, {20, 20}}}, now);
    advance(0.4);
    EXPECT_FALSE(tab->isFullScreen());
}

TEST_F(FullScreenTest, OutsideFullScreenTouchesLeaveTheOverlayAlone) {
    auto overlay = std::make_shared<Button>(Rect{{10, 10}, {30, 30}});
    showTab(overlay);
    touchContent();
    for (int step = 0; step < 20; ++step) {
        advance(0.1);
        EXPECT_EQ(overlay->presentedAlpha(), 0);
    }
    // And after leaving full screen again.
    toggle();
    toggle();
    touchContent();
    advance(0.5);
    EXPECT_EQ(overlay->presentedAlpha(), 0);
}

// Turned while in full screen (which holds the orientation), the device is asked about again
// 0.4 s after leaving, so that the interface can follow; held as the interface is, it is not.
TEST_F(FullScreenTest, LeavingAsksForTheOrientationAgainWhenTheDeviceWasTurned) {
    int asked = 0;
    center.addObserver(Screen::deviceOrientationDidChangeNotification,
                       [&](const platform::Notification &) { ++asked; });
    showTab();
    for (DeviceOrientation device :
         {DeviceOrientation::portrait, DeviceOrientation::landscapeLeft}) {
        SCOPED_TRACE(static_cast<int>(device));
        asked = 0;
        toggle();
        screen.setDeviceOrientation(device);
        tab->toggleFullScreen();
        const double left = now;
        advanceTo(left + 0.39);
        EXPECT_EQ(asked, 0);
        advanceTo(left + 0.4001);
        advanceTo(left + 0.9);
        EXPECT_EQ(asked, device == DeviceOrientation::portrait ? 0 : 1);
    }
}

TEST_F(FullScreenTest, TheStatusBarIsLightOverTheTab) {
    showTab();
    EXPECT_EQ(tab->preferredStatusBarStyle(), 1);
    EXPECT_EQ(navigation->preferredStatusBarStyle(), 1) << "the navigation passes it on";
}

} // namespace
