#include "platform/ui/Compositor.h"

#include "platform/gl/OffscreenGLSurface.h"
#include "platform/gl/TestPicture.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Window.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;
using platform::OffscreenGLSurface;
using platform::Outcome;
using platform::RgbaImage;
using platform::TestPicture;
using Pixel = RgbaImage::Pixel;
using testsupport::closeTo;

namespace {

constexpr double scale = 2;

// A GL view that draws the test picture into its layer at every frame of its display link.
class TestSceneView : public GLView {
public:
    using GLView::GLView;

    void drawFrame() {
        ASSERT_TRUE(makeContextCurrent());
        if (!hasFramebuffer()) {
            ASSERT_TRUE(createFramebuffer(true));
        }
        bindFramebuffer();
        TestPicture::draw();
        ASSERT_TRUE(present());
        ++framesDrawn;
    }

    int framesDrawn = 0;
};

// A 160 x 120 point window at two pixels a point over a dark background. From back to front:
//   red     (10, 10) 60 x 50, partly under the scene
//   scene   (40, 30) 96 x 64: the test picture, 192 x 128 pixels, one layer pixel per pixel
//   blue    (100, 60) 50 x 40 at alpha 0.5, over the scene's bottom right corner
//   magenta over everything but hidden: must never show
class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome<std::unique_ptr<OffscreenGLSurface>> surface =
            OffscreenGLSurface::open(static_cast<int>(160 * scale), static_cast<int>(120 * scale));
        ASSERT_TRUE(surface) << surface.error();
        _window = std::make_unique<Window>(Size{160, 120}, scale, std::move(surface).value());
        View &root = *_window->rootView();
        root.setBackgroundColour(background);
        auto red = std::make_shared<View>(Rect{{10, 10}, {60, 50}});
        red->setBackgroundColour(Colour{1, 0, 0, 1});
        _scene = std::make_shared<TestSceneView>(Rect{{40, 30}, {96, 64}});
        _scene->setContentScaleFactor(scale);
        auto blue = std::make_shared<View>(Rect{{100, 60}, {50, 40}});
        blue->setBackgroundColour(Colour{0, 0, 1, 1});
        blue->setAlpha(0.5f);
        auto magenta = std::make_shared<View>(Rect{{0, 0}, {160, 120}});
        magenta->setBackgroundColour(Colour{1, 0, 1, 1});
        magenta->setHidden(true);
        for (const auto &view : {red, std::static_pointer_cast<View>(_scene), blue, magenta}) {
            root.addSubview(view);
        }
        _link =
            std::make_unique<DisplayLink>(*_window, [this](DisplayLink &) { _scene->drawFrame(); });
    }

    void TearDown() override {
        _link.reset();
        _window.reset();
    }

    RgbaImage frame() {
        Outcome<RgbaImage> pixels = _window->surface()->readPixels();
        EXPECT_TRUE(pixels) << pixels.error();
        return pixels ? pixels.value() : RgbaImage();
    }

    // A window point's pixel.
    static Pixel at(const RgbaImage &image, double x, double y) {
        return image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    }

    static constexpr Colour background{0.2f, 0.2f, 0.2f, 1};
    static constexpr Pixel backgroundPixel{51, 51, 51, 255};
    std::unique_ptr<Window> _window;
    std::shared_ptr<TestSceneView> _scene;
    std::unique_ptr<DisplayLink> _link;
};

TEST_F(CompositorTest, DrawsTheTreeInOrderWithTheLayerAmongTheViews) {
    _window->renderFrame(0);
    const RgbaImage image = frame();
    ASSERT_EQ(image.width(), 320);
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "compositor-frame.png"));

    // Scene point (x, y) of the picture (layer pixels, from the top left) in window points.
    auto scene = [&](int x, int y) { return at(image, 40 + x / scale, 30 + y / scale); };
    const Pixel halfBlueOver = {0, 0, 128, 128};
    auto blended = [&](Pixel under) {
        return Pixel{static_cast<std::uint8_t>(under.red / 2),
                     static_cast<std::uint8_t>(under.green / 2),
                     static_cast<std::uint8_t>(under.blue / 2 + halfBlueOver.blue),
                     static_cast<std::uint8_t>(255)};
    };
    const struct {
        const char *what;
        Pixel actual;
        Pixel expected;
    } probes[] = {
        {"background", at(image, 2, 2), backgroundPixel},
        {"red beside the scene", at(image, 20, 20), Pixel{255, 0, 0, 255}},
        {"the opaque scene covers red", at(image, 45, 35), TestPicture::background},
        {"the scene's marker the right way up",
         scene(TestPicture::marker.left + 2, TestPicture::marker.top + 2),
         TestPicture::markerColour},
        {"the scene's centre", scene(TestPicture::centre.left + 4, TestPicture::centre.top + 4),
         TestPicture::centreColour},
        {"half blue over the scene's centre", at(image, 101, 61),
         blended(TestPicture::centreColour)},
        {"half blue over the background", at(image, 145, 95), blended(backgroundPixel)},
    };
    for (const auto &probe : probes) {
        EXPECT_TRUE(closeTo(probe.actual, probe.expected))
            << probe.what << ": " << ::testing::PrintToString(probe.actual) << " against "
            << ::testing::PrintToString(probe.expected);
    }
    // The hidden view and the picture's own hidden quad never show.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Pixel pixel = image.pixel(x, y);
            ASSERT_FALSE(pixel.red > 200 && pixel.blue > 200 && pixel.green < 60)
                << "magenta at (" << x << ", " << y << ")";
        }
    }
}

// A layer shows only once presented, and goes with the view's framebuffer; the views around
// it are drawn all the same.
TEST_F(CompositorTest, ALayerShowsFromItsFirstPresentationUntilItsFramebufferGoes) {
    _link->setPaused(true);
    const Pixel red{255, 0, 0, 255};
    _window->renderFrame(0);
    EXPECT_TRUE(closeTo(at(frame(), 45, 35), red));

    _link->setPaused(false);
    _window->renderFrame(1);
    EXPECT_TRUE(closeTo(at(frame(), 45, 35), TestPicture::background));
    EXPECT_EQ(_scene->framebufferWidth(), 192);
    EXPECT_EQ(_scene->framebufferHeight(), 128);

    _link->setPaused(true);
    _window->renderFrame(2); // still the last presented picture
    EXPECT_TRUE(closeTo(at(frame(), 45, 35), TestPicture::background));

    ASSERT_TRUE(_scene->makeContextCurrent());
    _scene->destroyFramebuffer();
    _window->renderFrame(3);
    EXPECT_TRUE(closeTo(at(frame(), 45, 35), red));
}

// A view grown while its layer keeps the old size (a resize before the next picture): centre
// mode shows the picture centred at its own size, scale-to-fill stretches it over the frame.
TEST_F(CompositorTest, TheContentModePlacesALayerOfAnotherSize) {
    _window->renderFrame(0);
    _link->setPaused(true);
    _scene->setFrame({{40, 30}, {120, 80}}); // the layer stays 96 x 64 points
    const Pixel red{255, 0, 0, 255};
    const struct {
        ContentMode mode;
        Point inside;  // a point the picture's centre colour reaches
        Point outside; // a point of the view the picture leaves to what lies below
        Pixel below;
    } cases[] = {
        // Centred: the picture spans (52, 38) to (148, 102).
        {ContentMode::centre, {53 + 24, 39 + 16}, {45, 35}, red},
        // Stretched over (40, 30) to (160, 110): the centre quarter spans (70, 50) to (130, 90).
        {ContentMode::scaleToFill, {71, 51}, {0, 0}, backgroundPixel},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.mode));
        _scene->setContentMode(testCase.mode);
        _window->renderFrame(1);
        const RgbaImage image = frame();
        EXPECT_TRUE(
            closeTo(at(image, testCase.inside.x, testCase.inside.y), TestPicture::centreColour));
        EXPECT_TRUE(closeTo(at(image, testCase.outside.x, testCase.outside.y), testCase.below));
    }
    // Stretched, the picture's background reaches the frame's far corner; centred it does not.
    EXPECT_TRUE(closeTo(at(frame(), 159, 109), TestPicture::background));
}

TEST_F(CompositorTest, AlphaMultipliesDownTheTree) {
    _link->setPaused(true);
    auto parent = std::make_shared<View>(Rect{{0, 100}, {20, 20}});
    parent->setAlpha(0.5f);
    auto child = std::make_shared<View>(Rect{{0, 0}, {10, 10}});
    child->setBackgroundColour(Colour{1, 1, 1, 1});
    child->setAlpha(0.5f);
    parent->addSubview(child);
    _window->rootView()->addSubview(parent);
    _window->renderFrame(0);
    // White at a quarter over the background: 255 / 4 + 51 * 3 / 4.
    EXPECT_TRUE(closeTo(at(frame(), 5, 105), Pixel{102, 102, 102, 255}));
}

// A view that leaves its window gives its layer back while the window's context exists, and
// the window no longer draws it.
TEST_F(CompositorTest, AViewLeavingTheWindowDropsItsLayer) {
    _window->renderFrame(0);
    ASSERT_TRUE(_scene->hasFramebuffer());
    _link.reset();
    _scene->removeFromSuperview();
    EXPECT_FALSE(_scene->hasFramebuffer());
    EXPECT_FALSE(_scene->makeContextCurrent());
    _window->renderFrame(1);
    EXPECT_TRUE(closeTo(at(frame(), 45, 35), Pixel{255, 0, 0, 255}));
}

} // namespace
