#include "platform/ui/BarView.h"

#include "platform/gl/OffscreenGLSurface.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;
using platform::OffscreenGLSurface;
using platform::Outcome;
using platform::RgbaImage;

namespace {

// A 320 x 240 window whose root is a tab bar controller of three tabs; the first is a
// navigation controller whose root controller has a title and both bar button items.
class BarViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome<std::unique_ptr<OffscreenGLSurface>> surface = OffscreenGLSurface::open(320, 240);
        ASSERT_TRUE(surface) << surface.error();
        _window = std::make_unique<Window>(Size{320, 240}, 1, std::move(surface).value());
        auto field = std::make_shared<ViewController>();
        field->navigationItem().title = "Field";
        field->navigationItem().leftBarButtonItem = std::make_shared<BarButtonItem>("Edit");
        field->navigationItem().leftBarButtonItem->setEnabled(false);
        auto done = std::make_shared<BarButtonItem>("Done", BarButtonItem::Style::bordered);
        done->setAction([this](BarButtonItem &) { ++_doneTaps; });
        field->navigationItem().rightBarButtonItem = done;
        auto navigation = std::make_shared<NavigationController>(field);
        navigation->tabBarItem().title = "Field";
        std::vector<std::shared_ptr<ViewController>> tabs{navigation};
        for (const char *title : {"Gauge", "Manual"}) {
            tabs.push_back(std::make_shared<ViewController>());
            tabs.back()->tabBarItem().title = title;
        }
        _tabs = std::make_shared<TabBarController>();
        _tabs->setViewControllers(tabs);
        _tabs->setTintColour(Colour{1, 0.6f, 0, 1});
        _window->setRootViewController(_tabs);
    }

    void tap(Point point) {
        _window->handleTouches(Touch::Phase::began, {{1, point}}, 0);
        _window->handleTouches(Touch::Phase::ended, {{1, point}}, 0.1);
    }

    std::unique_ptr<Window> _window;
    std::shared_ptr<TabBarController> _tabs;
    int _doneTaps = 0;
};

TEST_F(BarViewTest, DrawsTheTabAndNavigationBars) {
    _window->renderFrame(0);
    Outcome<RgbaImage> frame = _window->surface()->readPixels();
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_TRUE(testsupport::matchesReference(
        frame.value(), TESTS_PLATFORM_UI_DIRECTORY "/reference", "container-bars.png"));
}

// Taps on the bars reach the items: the enabled right item's action, not the disabled left
// one's place, and the tab under the touch; a touch that leaves its place taps nothing.
TEST_F(BarViewTest, TapsSelectTabsAndSendBarButtonActions) {
    tap({300, 22});
    EXPECT_EQ(_doneTaps, 1);
    tap({20, 22});
    EXPECT_EQ(_doneTaps, 1);
    tap({160, 220});
    EXPECT_EQ(_tabs->selectedIndex(), 1);
    _window->handleTouches(Touch::Phase::began, {{1, {300, 220}}}, 0);
    _window->handleTouches(Touch::Phase::moved, {{1, {20, 220}}}, 0.1);
    _window->handleTouches(Touch::Phase::ended, {{1, {20, 220}}}, 0.2);
    EXPECT_EQ(_tabs->selectedIndex(), 1);
}

} // namespace
