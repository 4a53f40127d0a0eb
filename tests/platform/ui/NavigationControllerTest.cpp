// The navigation bar's hiding: the top controller's view takes the freed room while it is the
// container's, and is left where it is once its controller has moved it elsewhere. The top view
// follows the container's size. Bars that reach the window's top start below its status bar.
#include "platform/ui/NavigationController.h"

#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;

namespace {

// A navigation controller in the only tab of a 320 x 480 window, laid out.
struct NavigationInATab {
    Window window{{320, 480}, 1, nullptr};
    std::shared_ptr<ViewController> top = std::make_shared<ViewController>();

    NavigationInATab() {
        auto tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({std::make_shared<NavigationController>(top)});
        window.setRootViewController(tabs);
        window.rootView()->layoutIfNeeded();
    }
};

TEST(NavigationControllerTest, HidingTheBarPlacesTheTopViewOnlyWhileItIsTheContainers) {
    Window window({320, 480}, 1, nullptr);
    auto top = std::make_shared<ViewController>();
    auto navigation = std::make_shared<NavigationController>(top);
    window.setRootViewController(navigation);
    navigation->setNavigationBarHidden(true);
    EXPECT_EQ(top->view()->frame(), (Rect{{0, 0}, {320, 480}}));
    navigation->setNavigationBarHidden(false);
    EXPECT_EQ(top->view()->frame(), (Rect{{0, 44}, {320, 436}}));

    // Moved out (as a tab's content goes full screen), it keeps the frame it was given.
    window.rootView()->addSubview(top->view());
    top->view()->setFrame({{0, 0}, {320, 480}});
    navigation->setNavigationBarHidden(true);
    navigation->setNavigationBarHidden(false);
    EXPECT_EQ(top->view()->frame(), (Rect{{0, 0}, {320, 480}}));
}

// In a tab bar controller the navigation controller's view is made before it has a size; once
// sized, the top view lies between the navigation bar and the tab bar, no taller.
TEST(NavigationControllerTest, TheTopViewFollowsTheContainersFirstSize) {
    NavigationInATab screen;
    EXPECT_EQ(screen.top->view()->frame(), (Rect{{0, 44}, {320, 480 - 44 - 49}}));
}

// The status bar lies over the window's top: a navigation bar up there starts below it, in a
// tab and on a screen presented over the tabs alike, and takes the room back while the status
// bar is hidden. The status bar stays in front of the presented screen.
TEST(NavigationControllerTest, ABarAtTheWindowsTopStartsBelowTheStatusBar) {
    NavigationInATab screen;
    Window &window = screen.window;
    const std::shared_ptr<ViewController> &top = screen.top;
    const auto statusBar = std::make_shared<StatusBar>(nullptr);
    window.setStatusBar(statusBar);
    window.rootView()->layoutIfNeeded();
    EXPECT_EQ(top->view()->frame(), (Rect{{0, 64}, {320, 480 - 64 - 49}}));

    statusBar->setStatusBarHidden(true, false);
    window.rootView()->layoutIfNeeded();
    EXPECT_EQ(top->view()->frame(), (Rect{{0, 44}, {320, 480 - 44 - 49}}));
    statusBar->setStatusBarHidden(false, false);
    window.rootView()->layoutIfNeeded();
    EXPECT_EQ(top->view()->frame(), (Rect{{0, 64}, {320, 480 - 64 - 49}}));

    auto settings = std::make_shared<ViewController>();
    top->presentViewController(std::make_shared<NavigationController>(settings),
                               ViewController::PresentationStyle::fullScreen, false);
    window.rootView()->layoutIfNeeded();
    EXPECT_EQ(settings->view()->frameInWindow(), (Rect{{0, 64}, {320, 416}}));
    EXPECT_EQ(window.rootView()->subviews().back(), statusBar);
}

// A screen pushed without a left item of its own shows the way back, named after the screen
// below, and a tap there pops it; a left item of its own takes the place.
TEST(NavigationControllerTest, TheLeftOfAPushedScreensBarLeadsBack) {
    Window window({320, 480}, 1, nullptr);
    auto first = std::make_shared<ViewController>();
    first->setTitle("Settings");
    auto navigation = std::make_shared<NavigationController>(first);
    window.setRootViewController(navigation);
    auto second = std::make_shared<ViewController>();
    navigation->pushViewController(second, false);
    window.rootView()->layoutIfNeeded();
    auto tapAt = [&window](Point point) {
        window.handleTouches(Touch::Phase::began, {{1, point}}, 0);
        window.handleTouches(Touch::Phase::ended, {{1, point}}, 0.05);
    };
    tapAt({30, 22});
    EXPECT_EQ(navigation->topViewController(), first.get());

    int done = 0;
    second->navigationItem().leftBarButtonItem =
        std::make_shared<BarButtonItem>("Done", BarButtonItem::Style::plain);
    second->navigationItem().leftBarButtonItem->setAction([&done](BarButtonItem &) { ++done; });
    navigation->pushViewController(second, false);
    tapAt({30, 22});
    EXPECT_EQ(done, 1);
    EXPECT_EQ(navigation->topViewController(), second.get());
}

// The back button reads the previous screen's title where it fits a third of the bar, else the
// word for going back (here without a main bundle, in English). A button that shows only a
// glyph keeps a finger's width.
TEST(NavigationControllerTest, TheBackButtonReadsThePreviousTitleWhereItFits) {
    const struct {
        const char *previous;
        const char *back;
    } cases[] = {
        {"Settings", "< Settings"},
        {"", "< Back"},
        {"Localisation of the sections", "< Back"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.previous);
        Window window({320, 480}, 1, nullptr);
        auto first = std::make_shared<ViewController>();
        first->setTitle(c.previous);
        auto navigation = std::make_shared<NavigationController>(first);
        window.setRootViewController(navigation);
        navigation->pushViewController(std::make_shared<ViewController>(), false);
        window.rootView()->layoutIfNeeded();
        const std::vector<BarView::Place> &places = navigation->navigationBar()->places();
        ASSERT_EQ(places.size(), 3u);
        EXPECT_EQ(places[0].title, c.back);
        EXPECT_LE(places[0].width * 320, 320.0 / 3 + 1e-9);
    }

    Window window({320, 480}, 1, nullptr);
    auto top = std::make_shared<ViewController>();
    top->setTitle("Instrument");
    top->navigationItem().leftBarButtonItem = std::make_shared<BarButtonItem>(
        Image(platform::RgbaImage(20, 20), 1), BarButtonItem::Style::bordered);
    auto navigation = std::make_shared<NavigationController>(top);
    window.setRootViewController(navigation);
    window.rootView()->layoutIfNeeded();
    const BarView::Place &left = navigation->navigationBar()->places()[0];
    EXPECT_TRUE(left.picture);
    EXPECT_DOUBLE_EQ(left.width * 320, NavigationController::minimumButtonWidth);
    EXPECT_EQ(navigation->navigationBar()->places()[1].title, "Instrument");
}

// The bar's buttons are as wide as their content up to a third of the bar (half without a
// title); the title is centred on the bar where it clears them, else between them, and never
// wider than the room between them.
TEST(NavigationControllerTest, TheBarPlacesButtonsAtItsEndsAndTheTitleBetween) {
    const struct {
        const char *what;
        double left, title, right;
        NavigationController::BarLayout expected;
    } cases[] = {
        {"all fit, the title in the middle", 60, 100, 50, {60, 110, 100, 50}},
        {"a wide left button: centred between the buttons", 100, 130, 40, {100, 125, 130, 40}},
        {"a wide right button: centred between the buttons", 30, 150, 100, {30, 50, 150, 100}},
        {"a title wider than the room takes the room", 80, 300, 60, {80, 80, 180, 60}},
        {"buttons no wider than a third", 200, 50, 150, {320.0 / 3, 135, 50, 320.0 / 3}},
        {"without a title, half the bar each", 200, 0, 30, {160, 160, 0, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const NavigationController::BarLayout layout =
            NavigationController::layOutBar(320, c.left, c.title, c.right);
        EXPECT_DOUBLE_EQ(layout.leftWidth, c.expected.leftWidth);
        EXPECT_DOUBLE_EQ(layout.titleLeft, c.expected.titleLeft);
        EXPECT_DOUBLE_EQ(layout.titleWidth, c.expected.titleWidth);
        EXPECT_DOUBLE_EQ(layout.rightWidth, c.expected.rightWidth);
    }
}

} // namespace
