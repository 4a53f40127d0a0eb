// The tab controller's content and life cycle: a new scene per appearance of a sensor tab and
// none left behind when it goes, the content parent's first frame, the title on phones and
// tablets alike, the late release of a tab without early release, a held content view taken out at
// the next appearance, and reload.
#include "app/tabs/ApplicationTabViewController.h"

#include "app/tabs/ApplicationView.h"
#include "platform/ui/AutoresizingMask.h"
#include "tests/app/tabs/TabControllerFixture.h"

#include <gtest/gtest.h>

#include <memory>

using platform::ui::View;
using tabstest::TabControllerFixture;

namespace {

// An allocator that hands out plain views that fill their superview.
class ViewAllocator : public ApplicationTabViewAllocator {
public:
    std::shared_ptr<View> allocInitView() override {
        auto view = std::make_shared<View>();
        view->setAutoresizingMask(platform::ui::flexibleWidth | platform::ui::flexibleHeight);
        return view;
    }
};

using ApplicationTabViewControllerTest = TabControllerFixture;

TEST_F(ApplicationTabViewControllerTest, SwitchingSensorTabsMakesANewSceneEachTime) {
    const auto magnetometer = sensorTab(true);
    const auto acceleration = sensorTab(false);
    show({magnetometer, acceleration});
    ASSERT_EQ(applicationsMade, 1);
    EXPECT_GT(readingObjects(), 0);
    const auto first = std::dynamic_pointer_cast<ApplicationView>(magnetometer->contentView());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->superview(), magnetometer->contentParentView().get());

    for (const int selected : {1, 0}) {
        SCOPED_TRACE(selected);
        recorder->takeLog();
        tabBar->setSelectedIndex(selected);
        // The tab that went ended its scene before the new one laid out: no window, no reading
        // object, and the sensors stopped.
        EXPECT_EQ(tabstest::windowsIn(gl.store()), 0);
        EXPECT_EQ(readingObjects(), 0);
        const auto log = recorder->takeLog();
        EXPECT_NE(std::find_if(
                      log.begin(), log.end(),
                      [](const auto &entry) { return entry.first == "stopUpdatingAccelerometer"; }),
                  log.end());
        layout();
        EXPECT_EQ(tabstest::windowsIn(gl.store()), 1);
        EXPECT_GT(readingObjects(), 0);
    }
    EXPECT_EQ(applicationsMade, 3);
    EXPECT_EQ(windows->live, 1);
    EXPECT_EQ(acceleration->contentView(), nullptr);
    // Each appearance has a view of its own.
    EXPECT_NE(magnetometer->contentView(), first);
}

TEST_F(ApplicationTabViewControllerTest, ContentFillsTheContentParentSizedByThePlatform) {
    const auto tab = std::make_shared<ApplicationTabViewController>();
    tab->setTabViewAllocator(std::make_shared<ViewAllocator>());
    // Loaded before it is shown, a content parent has no frame yet.
    const auto early = std::make_shared<ApplicationTabViewController>();
    early->view();
    EXPECT_EQ(early->contentParentView()->frame(), platform::ui::Rect{});
    EXPECT_EQ(early->view(), early->contentParentView());
    EXPECT_EQ(early->parentWindow(), &window);

    show({tab});
    const auto content = tab->contentView();
    ASSERT_NE(content, nullptr);
    // Below the navigation bar (44) and above the tab bar (49).
    EXPECT_EQ(tab->contentParentView()->frame(), (platform::ui::Rect{{0, 44}, {320, 387}}));
    EXPECT_EQ(content->frame(), (platform::ui::Rect{{0, 0}, {320, 387}}));
    // Behind it the default overlay, hidden; the content at position 1.
    const auto &subviews = tab->contentParentView()->subviews();
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews[0], tab->fullScreenOverlay());
    EXPECT_EQ(subviews[0]->alpha(), 0.0f);
    EXPECT_EQ(subviews[1], content);
}

TEST_F(ApplicationTabViewControllerTest, PhonesAndTabletsShowTheTitle) {
    for (const auto idiom : {platform::DeviceIdiom::phone, platform::DeviceIdiom::pad}) {
        SCOPED_TRACE(static_cast<int>(idiom));
        platform::setDeviceIdiom(idiom);
        const auto tab = std::make_shared<ApplicationTabViewController>();
        tab->setTitle("Magnetometer");
        show({tab});
        auto *navigation = tab->navigationController();
        const auto &places = navigation->navigationBar()->places();
        ASSERT_EQ(places.size(), 3u);
        EXPECT_EQ(places[1].title, "Magnetometer");
        EXPECT_FALSE(tab->navigationItem().titleView);
        window.setRootViewController(nullptr);
    }
    platform::setDeviceIdiom(platform::DeviceIdiom::phone);
}

TEST_F(ApplicationTabViewControllerTest, WithoutEarlyReleaseTheContentStaysUntilGone) {
    const auto tab = std::make_shared<ApplicationTabViewController>();
    tab->setTabViewAllocator(std::make_shared<ViewAllocator>());
    show({tab, std::make_shared<ApplicationTabViewController>()});
    const auto content = tab->contentView();
    ASSERT_NE(content, nullptr);

    tab->beginAppearanceTransition(false, false);
    EXPECT_EQ(content->superview(), tab->contentParentView().get());
    EXPECT_EQ(tab->contentView(), content);
    tab->endAppearanceTransition();
    EXPECT_EQ(content->superview(), nullptr);
    EXPECT_EQ(tab->contentView(), nullptr);
}

TEST_F(ApplicationTabViewControllerTest, HeldSceneIsEndedBeforeTheNextOne) {
    // A sensor tab without early release that disappeared in full screen still holds its view.
    const auto tab = sensorTab(true);
    tab->setEarlyReleaseContent(false);
    show({tab, std::make_shared<ApplicationTabViewController>()});
    const auto held = std::dynamic_pointer_cast<ApplicationView>(tab->contentView());
    ASSERT_NE(held, nullptr);
    tab->setFullscreen(true);
    tab->setPrevParentView(tab->contentParentView()->superview()
                               ? tab->contentParentView()->superview()->shared_from_this()
                               : nullptr);
    tab->setPrevFrame(tab->contentParentView()->frame());
    tabBar->setSelectedIndex(1);
    ASSERT_EQ(tab->contentView(), held);

    tabBar->setSelectedIndex(0);
    layout();
    EXPECT_EQ(held->superview(), nullptr);
    EXPECT_FALSE(held->glWindowRef().isObject());
    EXPECT_EQ(tabstest::windowsIn(gl.store()), 1);
    EXPECT_EQ(windows->live, 1);
    const auto &subviews = tab->contentParentView()->subviews();
    EXPECT_EQ(std::count_if(subviews.begin(), subviews.end(),
                            [](const auto &view) {
                                return dynamic_cast<ApplicationView *>(view.get()) != nullptr;
                            }),
              1);
}

TEST_F(ApplicationTabViewControllerTest, ReloadReplacesTheContentInPlace) {
    const auto tab = sensorTab(true);
    std::vector<std::string> hooks;
    tab->setViewWillDisappearBlock(
        [&](bool animated) { hooks.push_back(animated ? "disappear animated" : "disappear"); });
    tab->setViewWillAppearBlock(
        [&](bool animated) { hooks.push_back(animated ? "appear animated" : "appear"); });
    show({tab});
    hooks.clear();
    const auto old = std::dynamic_pointer_cast<ApplicationView>(tab->contentView());
    ASSERT_NE(old, nullptr);
    const platform::ui::Rect frame = old->frame();

    tab->reload();
    layout();
    EXPECT_EQ(hooks, (std::vector<std::string>{"disappear", "appear"}));
    EXPECT_FALSE(old->glWindowRef().isObject());
    const auto fresh = tab->contentView();
    ASSERT_NE(fresh, old);
    EXPECT_EQ(fresh->frame(), frame);
    EXPECT_EQ(fresh->superview(), tab->contentParentView().get());
    EXPECT_EQ(tabstest::windowsIn(gl.store()), 1);
    EXPECT_EQ(applicationsMade, 2);

    // The hooks outlive the test's log no further than this.
    tab->setViewWillDisappearBlock({});
    tab->setViewWillAppearBlock({});
}

} // namespace
