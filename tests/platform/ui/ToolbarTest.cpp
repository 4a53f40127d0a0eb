#include "platform/ui/Toolbar.h"

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::RgbaImage;
using Pixel = RgbaImage::Pixel;
using testsupport::closeTo;

namespace {

// A 20 x 20 point picture at one pixel a point: opaque red with a transparent frame two
// pixels wide.
Image framedRedSquare() {
    RgbaImage pixels(20, 20);
    for (int y = 2; y < 18; ++y) {
        for (int x = 2; x < 18; ++x) {
            pixels.setPixel(x, y, {255, 0, 0, 255});
        }
    }
    return Image(std::move(pixels), 1);
}

// From the left, 8 points in and 10 apart: an image item [8, 28), a title item "Reset" 60
// wide [38, 98), a disabled title item "Hold" 50 wide [108, 158), and a green custom button
// 40 x 30 [168, 208), centred in the 44 points of height.
class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        _window = testsupport::openOffscreenWindow({240, 60});
        ASSERT_TRUE(_window);
        _window->rootView()->setBackgroundColour(Colour{0.2f, 0.2f, 0.2f, 1});
        auto image =
            std::make_shared<BarButtonItem>(framedRedSquare(), BarButtonItem::Style::bordered);
        auto reset = std::make_shared<BarButtonItem>("Reset", BarButtonItem::Style::bordered);
        reset->setTitleWeight(FontWeight::bold);
        reset->setWidth(60);
        auto hold = std::make_shared<BarButtonItem>("Hold");
        hold->setWidth(50);
        hold->setEnabled(false);
        auto go = std::make_shared<Button>(Rect{{0, 0}, {40, 30}});
        go->setBackgroundColour(Colour{0, 0.6f, 0, 1});
        go->setTitle("Go");
        go->addTarget([this](Button &) { _log.push_back("go"); }, Button::touchUpInside);
        std::vector<std::shared_ptr<BarButtonItem>> items{image, reset, hold,
                                                          std::make_shared<BarButtonItem>(go)};
        for (std::size_t i = 0; i < 3; ++i) {
            items[i]->setTag(static_cast<int>(i));
            items[i]->setAction(
                [this](BarButtonItem &item) { _log.push_back(std::to_string(item.tag())); });
        }
        _toolbar->setTint(Colour{1, 0.6f, 0, 1});
        _toolbar->setItems(items);
        _window->rootView()->addSubview(_toolbar);
    }

    void tap(Point point) {
        _window->handleTouches(Touch::Phase::began, {{1, point}}, 0);
        _window->handleTouches(Touch::Phase::ended, {{1, point}}, 0.1);
    }

    std::unique_ptr<Window> _window;
    std::shared_ptr<Toolbar> _toolbar = std::make_shared<Toolbar>(Rect{{0, 8}, {240, 44}});
    std::vector<std::string> _log;
};

TEST_F(ToolbarTest, DrawsImageTitleAndCustomItemsInTheirSlots) {
    const RgbaImage image = testsupport::drawnFrame(*_window);
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "toolbar-items.png"));
    const Pixel bar{26, 26, 26, 255};
    const struct {
        const char *what;
        int x, y;
        Pixel expected;
    } probes[] = {
        {"the image's red middle", 18, 30, Pixel{255, 0, 0, 255}},
        {"the image's transparent frame shows the bar", 9, 30, bar},
        {"the custom button", 171, 17, Pixel{0, 153, 0, 255}},
        {"beside the custom button", 212, 30, bar},
    };
    for (const auto &probe : probes) {
        EXPECT_TRUE(closeTo(image.pixel(probe.x, probe.y), probe.expected))
            << probe.what << ": " << ::testing::PrintToString(image.pixel(probe.x, probe.y));
    }
    // Tinted orange text only in the enabled title's slot, grey text in the disabled one's.
    auto count = [&](int left, int right, auto matches) {
        int found = 0;
        for (int y = 8; y < 52; ++y) {
            for (int x = left; x < right; ++x) {
                found += matches(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return found;
    };
    auto orange = [](Pixel p) {
        return p.red > 200 && p.green > 110 && p.green < 190 && p.blue < 40;
    };
    auto grey = [](Pixel p) {
        return p.red > 90 && p.red < 130 && p.red == p.green && p.green == p.blue;
    };
    EXPECT_GT(count(38, 98, orange), 20);
    EXPECT_EQ(count(0, 38, orange) + count(98, 240, orange), 0);
    EXPECT_GT(count(108, 158, grey), 10);
    EXPECT_EQ(_toolbar->itemSlots().size(), 4u);
}

TEST_F(ToolbarTest, TapsReachEnabledItemsAndTheCustomView) {
    _window->renderFrame(0); // places the items
    for (Point point :
         {Point{18, 30}, Point{60, 30}, Point{130, 30}, Point{185, 30}, Point{230, 30}}) {
        tap(point);
    }
    EXPECT_EQ(_log, (std::vector<std::string>{"0", "1", "go"}));
}

// A toolbar as the custom view of a navigation bar's right item sits at the bar's right end
// and takes the taps there, as the instrument tabs use it.
TEST_F(ToolbarTest, AsTheRightItemsViewItSitsAtTheNavigationBarsEnd) {
    _toolbar->removeFromSuperview();
    _toolbar->setFrame({{0, 0}, {106, 44}});
    auto screen = std::make_shared<ViewController>();
    screen->navigationItem().title = "Field";
    screen->navigationItem().rightBarButtonItem = std::make_shared<BarButtonItem>(_toolbar);
    auto navigation = std::make_shared<NavigationController>(screen);
    _window->setRootViewController(navigation);
    EXPECT_EQ(_toolbar->frame(), (Rect{{240 - 5 - 106, 0}, {106, 44}}));
    _window->setSize({300, 60}); // the bar grows; the toolbar keeps to its end
    EXPECT_EQ(_toolbar->frameInWindow().origin.x, 300 - 5 - 106);
    _window->renderFrame(0);
    tap({300 - 5 - 106 + 60, 22}); // the "Reset" item
    EXPECT_EQ(_log, (std::vector<std::string>{"1"}));
    _window->setRootViewController(nullptr);
}

} // namespace
