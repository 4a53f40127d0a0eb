#include "platform/ui/StatusBar.h"

#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;
using platform::RgbaImage;

namespace {

// Both styles over a mid-grey window: each strip covers the grey with its own ground, dark text
// on the light one, white text (and the activity indicator) on the black one.
TEST(StatusBarTest, DrawsBothStylesOnTheirOwnGround) {
    const std::unique_ptr<Window> window = testsupport::openOffscreenWindow({160, 48});
    ASSERT_TRUE(window);
    window->rootView()->setBackgroundColour(Colour{0.5f, 0.5f, 0.5f, 1});
    auto dark = std::make_shared<StatusBar>([] { return std::string("12:00"); });
    dark->setFrame({{0, 0}, {160, StatusBar::height}});
    auto light = std::make_shared<StatusBar>([] { return std::string("12:00"); });
    light->setFrame({{0, 28}, {160, StatusBar::height}});
    light->setStyle(1);
    light->setNetworkActivityIndicatorVisible(true);
    window->rootView()->addSubview(dark);
    window->rootView()->addSubview(light);
    const RgbaImage image = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "status-bars.png"));
    auto count = [&](int top, int bottom, auto matches) {
        int found = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 160; ++x) {
                found += matches(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return found;
    };
    auto black = [](RgbaImage::Pixel p) { return p.red < 40; };
    auto white = [](RgbaImage::Pixel p) { return p.red > 215; };
    EXPECT_TRUE(testsupport::closeTo(image.pixel(150, 2), RgbaImage::Pixel{235, 235, 235, 255}));
    EXPECT_GT(count(0, 20, black), 10) << "the dark text";
    EXPECT_TRUE(testsupport::closeTo(image.pixel(150, 30), RgbaImage::Pixel{0, 0, 0, 255}));
    EXPECT_GT(count(28, 48, white), 10 + 8 * 8 - 4) << "the white text and the indicator";
    EXPECT_TRUE(testsupport::closeTo(image.pixel(10, 38), RgbaImage::Pixel{255, 255, 255, 255}));
    EXPECT_FALSE(testsupport::closeTo(image.pixel(10, 10), RgbaImage::Pixel{0, 0, 0, 255}))
        << "no indicator on the first";
}

TEST(StatusBarTest, HidingFadesOnTheWindowsAnimator) {
    double now = 0;
    ViewAnimator animator([&now] { return now; });
    Window window({160, 48}, 1, nullptr);
    window.setAnimator(&animator);
    auto bar = std::make_shared<StatusBar>(nullptr);
    window.rootView()->addSubview(bar);
    bar->setStatusBarHidden(true, true);
    EXPECT_TRUE(bar->isStatusBarHidden());
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(bar->presentedAlpha(), 1);
    now = StatusBar::fadeDuration / 2;
    window.renderFrame(now);
    EXPECT_GT(bar->presentedAlpha(), 0);
    EXPECT_LT(bar->presentedAlpha(), 1);
    now = 1;
    window.renderFrame(now);
    EXPECT_EQ(bar->presentedAlpha(), 0);
    bar->setStatusBarHidden(false, false);
    EXPECT_EQ(bar->presentedAlpha(), 1);
}

} // namespace
