// The controller a screen returns to: the one that presented it, and none for a controller that
// was not presented, even inside a container.
#include "app/shell/SLViewController.h"

#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

using platform::ui::NavigationController;
using platform::ui::ViewController;

namespace {

TEST(SLViewControllerTest, APresentedControllerReturnsToItsPresenterAndAChildToNone) {
    const auto child = std::make_shared<ViewController>();
    const auto navigation = std::make_shared<NavigationController>(child);
    const auto presented = std::make_shared<ViewController>();
    ASSERT_TRUE(child->presentViewController(presented,
                                             ViewController::PresentationStyle::fullScreen, false));
    ASSERT_EQ(child->parentViewController(), navigation.get());
    EXPECT_EQ(SLViewController::parentOrPresentingViewController(*presented), child.get());
    EXPECT_EQ(SLViewController::parentOrPresentingViewController(*child), nullptr);
}

} // namespace
