// The content parent as the scene windows inside it find their tab's toolbar: a button added to
// a shown sensor tab's scene reaches the toolbar that is its navigation item's right custom
// view, and nothing else is taken for a toolbar.
#include "app/tabs/InternalParentView.h"

#include "app/tabs/ApplicationToolbar.h"
#include "app/tabs/ApplicationView.h"
#include "platform/ui/BarButtonItem.h"
#include "tests/app/tabs/TabControllerFixture.h"
#include "vorlund/framework/opengl/GLToolbarButton.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using InternalParentViewTest = tabstest::TabControllerFixture;

TEST_F(InternalParentViewTest, SceneButtonsReachTheTabsToolbar) {
    const auto tab = sensorTab(true);
    const auto toolbar = std::make_shared<ApplicationToolbar>();
    tab->navigationItem().rightBarButtonItem =
        std::make_shared<platform::ui::BarButtonItem>(toolbar);
    show({tab});
    const auto view = std::dynamic_pointer_cast<ApplicationView>(tab->contentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(tab->contentParentView()->toolbar(), toolbar.get());

    gl.add<vorlund::opengl::GLToolbarButton>(view->glWindowRef(),
                                             [](vorlund::opengl::GLToolbarButton &button) {
                                                 button.title = vorlund::MStringCRef(L"Hold");
                                             });
    ASSERT_EQ(toolbar->items().size(), 1u);
    EXPECT_EQ(toolbar->items().front()->title(), "Hold");
}

TEST_F(InternalParentViewTest, OnlyAToolbarAsTheRightCustomViewCounts) {
    const auto tab = std::make_shared<ApplicationTabViewController>();
    tab->view();
    EXPECT_EQ(tab->contentParentView()->toolbar(), nullptr) << "no right item";
    tab->navigationItem().rightBarButtonItem = std::make_shared<platform::ui::BarButtonItem>("A");
    EXPECT_EQ(tab->contentParentView()->toolbar(), nullptr) << "no custom view";
    tab->navigationItem().rightBarButtonItem =
        std::make_shared<platform::ui::BarButtonItem>(std::make_shared<platform::ui::View>());
    EXPECT_EQ(tab->contentParentView()->toolbar(), nullptr) << "not a toolbar";

    // A content parent whose controller is gone finds nothing.
    const auto orphan = tab->contentParentView();
    tab->navigationItem().rightBarButtonItem =
        std::make_shared<platform::ui::BarButtonItem>(std::make_shared<ApplicationToolbar>());
    ASSERT_NE(orphan->toolbar(), nullptr);
    orphan->setTabViewController({});
    EXPECT_EQ(orphan->toolbar(), nullptr);
}

} // namespace
