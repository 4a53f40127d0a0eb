#include "platform/ui/Compositor.h"

#include "platform/gl/OffscreenGLSurface.h"
#include "platform/gl/TestPicture.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>

using namespace platform::ui;
using platform::OffscreenGLSurface;
using platform::Outcome;
using platform::RgbaImage;
using platform::TestPicture;
using Pixel = RgbaImage::Pixel;
using testsupport::closeTo;

namespace {

constexpr double scale = 2;

// A window point's pixel.
Pixel at(const RgbaImage &image, double x, double y) {
    return image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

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

// Drawn controls above the scene's layer: a translucent bar with a bold white title over the
// scene's top, a half-transparent orange button over its centre, a dark label beside it.
TEST_F(CompositorTest, ControlsAndTextShowAboveALayer) {
    auto bar = std::make_shared<Label>(Rect{{40, 30}, {96, 20}});
    bar->setBackgroundColour(Colour{0, 0, 0, 0.5f});
    bar->setText("Title");
    bar->setFontWeight(FontWeight::bold);
    bar->setTextColour(Colour{1, 1, 1, 1});
    bar->setAlignment(Label::Alignment::centre);
    auto button = std::make_shared<View>(Rect{{76, 54}, {24, 16}});
    button->setBackgroundColour(Colour{1, 0.5f, 0, 1});
    button->setAlpha(0.5f);
    auto caption = std::make_shared<Label>(Rect{{2, 96}, {96, 20}});
    caption->setText("Label 17");
    caption->setTextColour(Colour{1, 1, 0, 1});
    for (const auto &view :
         {std::static_pointer_cast<View>(bar), button, std::static_pointer_cast<View>(caption)}) {
        _window->rootView()->addSubview(view);
    }
    _window->renderFrame(0);
    const RgbaImage image = frame();
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "compositor-controls.png"));

    // Half orange over the scene's centre colour, premultiplied: under / 2 + orange / 2.
    const Pixel centre = TestPicture::centreColour;
    EXPECT_TRUE(closeTo(at(image, 88, 62), Pixel{static_cast<std::uint8_t>(centre.red / 2 + 128),
                                                 static_cast<std::uint8_t>(centre.green / 2 + 64),
                                                 static_cast<std::uint8_t>(centre.blue / 2), 255}));
    // The bar's corner is half black over the scene's background.
    const Pixel sceneBackground = TestPicture::background;
    EXPECT_TRUE(closeTo(at(image, 41, 31),
                        Pixel{static_cast<std::uint8_t>(sceneBackground.red / 2),
                              static_cast<std::uint8_t>(sceneBackground.green / 2),
                              static_cast<std::uint8_t>(sceneBackground.blue / 2), 255}));

    // Text shows inside its label, centred in the bar, and nowhere else.
    auto countColour = [&](double left, double top, double right, double bottom, auto matches) {
        int count = 0;
        for (int y = static_cast<int>(top * scale); y < bottom * scale; ++y) {
            for (int x = static_cast<int>(left * scale); x < right * scale; ++x) {
                count += matches(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    auto white = [](Pixel pixel) {
        return pixel.red > 230 && pixel.green > 230 && pixel.blue > 230;
    };
    auto yellow = [](Pixel pixel) {
        return pixel.red > 230 && pixel.green > 230 && pixel.blue < 40;
    };
    EXPECT_GT(countColour(70, 30, 106, 50, white), 20);
    EXPECT_EQ(countColour(40, 30, 60, 50, white), 0);
    EXPECT_EQ(countColour(116, 30, 136, 50, white), 0);
    EXPECT_GT(countColour(2, 96, 98, 116, yellow), 20);
    EXPECT_EQ(countColour(0, 0, 160, 90, yellow), 0);
}

// A window shown smaller to fit its display draws at a scale of no whole number, and takes its
// points from its pixels (254 pixels at 380/480 pixels a point are 320.84 points): its views
// cover every pixel of it, the last column and row too, which the frame's black showed through
// where the drawing was clipped to whole points or cut down to whole pixels.
TEST(CompositorFractionTest, AWindowAtAFractionalScaleIsPaintedToItsLastPixel) {
    const struct {
        int width, height; // pixels
        double scale;      // pixels a point
    } windows[] = {
        {254, 380, 380.0 / 480},   // --scale 2 on a screen 380 pixels high
        {253, 380, 380.0 / 480},   // 319.58 points, 252.99998 pixels again
        {334, 500, 500.0 / 480},   // --scale 2, 500 pixels high
        {704, 1055, 1055.0 / 480}, // --scale 3 on 1920 x 1080 under a title bar
    };
    for (const auto &shown : windows) {
        SCOPED_TRACE(std::to_string(shown.width) + " x " + std::to_string(shown.height) +
                     " pixels at " + std::to_string(shown.scale));
        Outcome<std::unique_ptr<OffscreenGLSurface>> surface =
            OffscreenGLSurface::open(shown.width, shown.height);
        ASSERT_TRUE(surface) << surface.error();
        Window window({shown.width / shown.scale, shown.height / shown.scale}, shown.scale,
                      std::move(surface).value());
        window.rootView()->setBackgroundColour(Colour{1, 0, 0, 1});
        const RgbaImage image = testsupport::drawnFrame(window);
        const int lastColumn = shown.width - 1, lastRow = shown.height - 1;
        int unpainted = 0;
        for (int y = 0; y < shown.height; ++y) {
            unpainted += closeTo(image.pixel(lastColumn, y), Pixel{255, 0, 0, 255}) ? 0 : 1;
        }
        for (int x = 0; x < shown.width; ++x) {
            unpainted += closeTo(image.pixel(x, lastRow), Pixel{255, 0, 0, 255}) ? 0 : 1;
        }
        EXPECT_EQ(unpainted, 0);
    }
}

// A plain window of the same size for transforms and clipping. A dark blue panel at (20, 20),
// 60 x 30, with a green square in its top-left corner and a yellow square half outside its
// right edge, turned a quarter clockwise about its centre (50, 35): the panel then spans
// (35, 5) to (65, 65), the green square (55, 5) to (65, 15), and the yellow square's inside
// half (35, 55) to (45, 65); the panel clips the outside half, which would reach y = 85.
// A red square at (70, 80) moved 70 points right shows at (140, 80).
TEST(CompositorTransformTest, QuarterTurnsAndTranslationsMoveTheVerticesAndClipsFollow) {
    const std::unique_ptr<Window> opened = testsupport::openOffscreenWindow({160, 120}, scale);
    ASSERT_TRUE(opened);
    Window &window = *opened;
    window.rootView()->setBackgroundColour(Colour{0.2f, 0.2f, 0.2f, 1});
    auto panel = std::make_shared<Label>(Rect{{20, 20}, {60, 30}});
    panel->setBackgroundColour(Colour{0, 0, 0.6f, 1});
    panel->setText("Turned");
    panel->setTextColour(Colour{1, 1, 1, 1});
    panel->setAlignment(Label::Alignment::centre);
    panel->setClipsToBounds(true);
    auto green = std::make_shared<View>(Rect{{0, 0}, {10, 10}});
    green->setBackgroundColour(Colour{0, 1, 0, 1});
    auto yellow = std::make_shared<View>(Rect{{50, 20}, {30, 30}});
    yellow->setBackgroundColour(Colour{1, 1, 0, 1});
    panel->addSubview(green);
    panel->addSubview(yellow);
    panel->setTransform(Transform::rotation(std::numbers::pi / 2));
    auto red = std::make_shared<View>(Rect{{70, 80}, {20, 20}});
    red->setBackgroundColour(Colour{1, 0, 0, 1});
    red->setTransform(Transform::translation(70, 0));
    window.rootView()->addSubview(panel);
    window.rootView()->addSubview(red);
    const RgbaImage image = testsupport::drawnFrame(window);
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "compositor-transforms.png"));

    const Pixel background{51, 51, 51, 255};
    const Pixel panelBlue{0, 0, 153, 255};
    const struct {
        const char *what;
        Point point;
        Pixel expected;
    } probes[] = {
        {"the turned panel", {37, 40}, panelBlue},
        {"where the panel was before turning", {25, 25}, background},
        {"the green corner turned with it", {60, 10}, Pixel{0, 255, 0, 255}},
        {"where the green corner was", {25, 45}, background},
        {"the yellow square inside the panel", {40, 60}, Pixel{255, 255, 0, 255}},
        {"the yellow square clipped by the panel", {40, 75}, background},
        {"the moved red square", {150, 90}, Pixel{255, 0, 0, 255}},
        {"where the red square was", {80, 90}, background},
    };
    for (const auto &probe : probes) {
        EXPECT_TRUE(closeTo(at(image, probe.point.x, probe.point.y), probe.expected))
            << probe.what << ": "
            << ::testing::PrintToString(at(image, probe.point.x, probe.point.y));
    }
    // The title runs down the turned panel: white text within its column, none beside it.
    int whiteInPanel = 0;
    int whiteOutside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Pixel pixel = image.pixel(x, y);
            if (pixel.red > 200 && pixel.green > 200 && pixel.blue > 200) {
                const bool inPanel =
                    x >= 35 * scale && x < 65 * scale && y >= 5 * scale && y < 65 * scale;
                (inPanel ? whiteInPanel : whiteOutside) += 1;
            }
        }
    }
    EXPECT_GT(whiteInPanel, 20);
    EXPECT_EQ(whiteOutside, 0);
}

} // namespace
