/*
 * Tests StatusBar in two ways. First it draws both styles, one of them showing the network
 * activity indicator, in an offscreen window, and checks the frame against a reference image and
 * against counts and samples of its pixels. Then it hides a bar with a fade driven by the window's
 * ViewAnimator, on a clock the test moves by hand. The model alpha changes at once, while the
 * presented alpha follows the frames.
 */
#include "platform/ui/StatusBar.h"

#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

using namespace platform::ui;
using platform::RgbaImage;

namespace {

// Both styles over a mid-grey window: each strip covers the grey with its own ground, dark text
// on the light one, white text (and the activity indicator) on the black one. The indicator's
// clock stands a quarter of a turn on: its brightest spoke points right.
TEST(StatusBarTest, DrawsBothStylesOnTheirOwnGround) {
    // 48 points high leaves room for the two bars, one at the top and one from y 28.
    const std::unique_ptr<Window> window = testsupport::openOffscreenWindow({160, 48});
    ASSERT_TRUE(window);
    window->rootView()->setBackgroundColour(Colour{0.5f, 0.5f, 0.5f, 1});
    // A fixed clock text keeps the drawing the same as the reference image.
    auto dark = std::make_shared<StatusBar>([] { return std::string("12:00"); });
    dark->setFrame({{0, 0}, {160, StatusBar::height}});
    // The second function gives the indicator's clock: a quarter of a full turn.
    auto light = std::make_shared<StatusBar>([] { return std::string("12:00"); },
                                             [] { return StatusBar::indicatorTurn / 4; });
    constexpr double lightTop = 28;
    light->setFrame({{0, lightTop}, {160, StatusBar::height}});
    // Style 1 gives this bar a black ground with white text, despite its variable's name; it is
    // the only bar that shows the indicator.
    light->setStyle(1);
    light->setNetworkActivityIndicatorVisible(true);
    window->rootView()->addSubview(dark);
    window->rootView()->addSubview(light);
    const RgbaImage image = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "status-bars.png"));
    // Counts the pixels in the half-open box from left, top to right, bottom that pass the test.
    auto count = [&](int left, int top, int right, int bottom, auto matches) {
        int found = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                found += matches(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return found;
    };
    auto black = [](RgbaImage::Pixel p) { return p.red < 40; };
    auto white = [](RgbaImage::Pixel p) { return p.red > 215; };
    auto notLight = [](RgbaImage::Pixel p) { return p.red < 215; };
    // The default-style bar's ground, sampled away from its text.
    EXPECT_TRUE(testsupport::closeTo(image.pixel(150, 2), RgbaImage::Pixel{235, 235, 235, 255}));
    EXPECT_GT(count(0, 0, 160, 20, black), 10) << "the dark text";
    EXPECT_TRUE(testsupport::closeTo(image.pixel(150, 30), RgbaImage::Pixel{0, 0, 0, 255}));
    // The count starts at x 40, past the indicator at the bar's left end.
    EXPECT_GT(count(40, 28, 160, 48, white), 10) << "the white text";
    // The wheel: its centre, and the middle of a spoke at the given angle (clockwise from up).
    constexpr double half = StatusBar::indicatorSide / 2;
    // The wheel sits indicatorInset in from the left and in the middle of the bar's height.
    const Point centre{StatusBar::indicatorInset + half, lightTop + StatusBar::height / 2};
    auto spoke = [&](double degrees) {
        const double angle = degrees * std::numbers::pi / 180;
        const double along = half * 3 / 4;
        // Sine gives x and minus cosine gives y, because y grows downward: 0 degrees points up and
        // the angles run clockwise.
        return image.pixel(static_cast<int>(centre.x + along * std::sin(angle)),
                           static_cast<int>(centre.y - along * std::cos(angle)));
    };
    // At a quarter turn the brightest spoke points right, at 90 degrees.
    EXPECT_GT(spoke(90).red, 150) << "the brightest spoke, a quarter turn on";
    EXPECT_LT(spoke(270).red, spoke(90).red * 3 / 4) << "the spoke opposite, fainter";
    EXPECT_GT(spoke(270).red, 30) << "but still there";
    EXPECT_LT(spoke(120).red, spoke(270).red) << "the spoke ahead of the brightest, faintest";
    EXPECT_TRUE(black(image.pixel(static_cast<int>(centre.x), static_cast<int>(centre.y))))
        << "the strip through the wheel's middle";
    const int side = static_cast<int>(StatusBar::indicatorSide);
    const int inset = static_cast<int>(StatusBar::indicatorInset);
    // The top of a square of indicatorSide placed in the middle of the bar's height, where the
    // first bar would show an indicator if it had one.
    const int top = static_cast<int>(StatusBar::height - StatusBar::indicatorSide) / 2;
    EXPECT_EQ(count(inset, top, inset + side, top + side, notLight), 0)
        << "no indicator on the first";
}

TEST(StatusBarTest, HidingFadesOnTheWindowsAnimator) {
    double now = 0;
    // The animator's clock reads now, which the test moves by hand.
    ViewAnimator animator([&now] { return now; });
    Window window({160, 48}, 1, nullptr);
    window.setAnimator(&animator);
    auto bar = std::make_shared<StatusBar>(nullptr);
    window.rootView()->addSubview(bar);
    // Hidden with animation: the model alpha is 0 at once, but the presented alpha stays 1 until a
    // frame is rendered.
    bar->setStatusBarHidden(true, true);
    EXPECT_TRUE(bar->isStatusBarHidden());
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(bar->presentedAlpha(), 1);
    // Halfway through the fade, the presented alpha lies strictly between 0 and 1.
    now = StatusBar::fadeDuration / 2;
    window.renderFrame(now);
    EXPECT_GT(bar->presentedAlpha(), 0);
    EXPECT_LT(bar->presentedAlpha(), 1);
    // By one second the fade has finished.
    now = 1;
    window.renderFrame(now);
    EXPECT_EQ(bar->presentedAlpha(), 0);
    // Showing it again without animation sets the presented alpha straight back to 1.
    bar->setStatusBarHidden(false, false);
    EXPECT_EQ(bar->presentedAlpha(), 1);
}

} // namespace
