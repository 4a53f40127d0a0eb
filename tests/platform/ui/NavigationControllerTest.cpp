// The navigation bar's hiding: the top controller's view takes the freed room while it is the
// container's, and is left where it is once its controller has moved it elsewhere. The top view
// follows the container's size.
#include "platform/ui/NavigationController.h"

#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;

namespace {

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
    Window window({320, 480}, 1, nullptr);
    auto top = std::make_shared<ViewController>();
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({std::make_shared<NavigationController>(top)});
    window.setRootViewController(tabs);
    window.rootView()->layoutIfNeeded();
    EXPECT_EQ(top->view()->frame(), (Rect{{0, 44}, {320, 480 - 44 - 49}}));
}

} // namespace
