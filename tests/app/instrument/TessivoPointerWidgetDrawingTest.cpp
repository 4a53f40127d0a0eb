// The needle drawn headless with OpenGL ES 1.1 in a 256 × 256 viewport under its own light:
// frames compared with reference pictures, and probes that follow from the geometry (the point
// lies on the side of the centre the direction names, needle pixels carry the needle's hue, the
// rest is background, half the length and half the alpha show as such). Also readings arriving
// on another thread while frames are drawn, stepped and faded.
#include "app/instrument/TessivoPointerWidget.h"

#include "tests/app/instrument/InstrumentTestConstants.h"
#include "tests/support/HeadlessWindowFrames.h"
#include "tests/support/NeedleScene.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedFrozenClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>

using namespace vorlund;
using namespace vorlund::opengl;
using platform::RgbaImage;

namespace {

using instrumenttest::blue;
using instrumenttest::goldenFolder;
using instrumenttest::red;

constexpr RgbaImage::Pixel background{0x18, 0x20, 0x30, 0xff};
constexpr int centre = testsupport::NeedleScene::size / 2;

bool isBackground(RgbaImage::Pixel pixel) {
    return testsupport::closeTo(pixel, background);
}

// Where the needle shows: its pixel count and the pixel farthest from the centre (the point).
struct Silhouette {
    int pixels = 0;
    double farthest = 0.0;
    double dx = 0.0, dy = 0.0; // from the centre to the farthest pixel, y down

    static Silhouette of(const RgbaImage &frame) {
        Silhouette s;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                if (isBackground(frame.pixel(x, y))) {
                    continue;
                }
                ++s.pixels;
                const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
                if (std::hypot(dx, dy) > s.farthest) {
                    s.farthest = std::hypot(dx, dy);
                    s.dx = dx;
                    s.dy = dy;
                }
            }
        }
        return s;
    }
    // Degrees between the direction to the point and (x, y) on the screen, y down.
    double degreesFrom(double x, double y) const {
        const double cosine = (dx * x + dy * y) / (farthest * std::hypot(x, y));
        return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    }
};

// Every needle pixel's strongest channel is the needle's own (the light only scales it).
::testing::AssertionResult carriesHue(const RgbaImage &frame, int64_t needleColor) {
    const bool isRed = (needleColor >> 24) == 0xff;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const RgbaImage::Pixel p = frame.pixel(x, y);
            if (isBackground(p)) {
                continue;
            }
            const bool ok =
                isRed ? p.red > p.green && p.red > p.blue : p.blue > p.red && p.blue > p.green;
            if (!ok) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << ::testing::PrintToString(p);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class TessivoPointerWidgetDrawingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessWindowFrames::openContext(); }
    static void TearDownTestSuite() { testsupport::HeadlessWindowFrames::closeContext(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            frames.prepare(testsupport::NeedleScene::size, testsupport::NeedleScene::size));
    }

    MDateTime at(double seconds) { return MDateTime::addSeconds(MClock::nowDateTime(), seconds); }

    // An opaque needle turned at once towards the direction (none: at rest).
    TessivoPointerWidget *needleTowards(int64_t color, float x, float y, float z,
                                        float fullScale = 0.0f) {
        TessivoPointerWidget *needle = scene.addNeedle(color);
        needle->fadeIn(0.0f, 0.0f);
        needle->setFullScale(fullScale);
        if (x != 0.0f || y != 0.0f || z != 0.0f) {
            needle->setDirection(x, y, z, -1.0f);
            scene.step(at(0.0));
        }
        return needle;
    }

    // One frame of the window, as the view draws it (the frame steps the controllers to its time
    // first).
    RgbaImage drawFrame() { return frames.draw(scene.scene.device(), scene.window.getReference()); }
    RgbaImage drawAndCompare(const std::string &name) {
        const RgbaImage frame = drawFrame();
        EXPECT_TRUE(testsupport::matchesReference(frame, goldenFolder, name));
        for (auto [x, y] : {std::pair{2, 2}, {253, 2}, {2, 253}, {253, 253}}) {
            EXPECT_PRED1(isBackground, frame.pixel(x, y)) << "corner " << x << ", " << y;
        }
        return frame;
    }

    testsupport::ScopedFrozenClock clock{1.7e9};
    testsupport::NeedleScene scene;
    testsupport::HeadlessWindowFrames frames;
};

// The point's screen direction for each golden, y down: a reading's y points up the screen and
// its z at the viewer, which the perspective only lengthens.
TEST_F(TessivoPointerWidgetDrawingTest, TheBlueNeedlePointsWhereItIsTurned) {
    const struct {
        const char *golden;
        float x, y, z;
        double screenX, screenY;
    } cases[] = {
        {"needle_rest.png", 0, 0, 0, 0, -1},
        {"needle_right.png", 1, 0, 0, 1, 0},
        {"needle_diagonal.png", 1, 1, 1, 1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        TessivoPointerWidget *needle = needleTowards(blue, c.x, c.y, c.z);
        const RgbaImage frame = drawAndCompare(c.golden);
        const Silhouette needleShape = Silhouette::of(frame);
        EXPECT_GT(needleShape.pixels, 1500);
        EXPECT_LT(needleShape.degreesFrom(c.screenX, c.screenY), 10.0);
        EXPECT_TRUE(carriesHue(frame, blue));
        // The shaft crosses the centre.
        EXPECT_FALSE(isBackground(frame.pixel(centre, centre)));
        delete needle;
    }
}

// Half the full scale: the shaft is half as long and the head moves in with it, so the point
// lies 0.8 × 0.9 - 0.18 from the centre instead of 0.8 × 0.9 + 0.045: 0.54 / 0.765 of the full
// needle's reach.
TEST_F(TessivoPointerWidgetDrawingTest, TheRedNeedleAtHalfTheFullScaleIsShorter) {
    TessivoPointerWidget *full = needleTowards(red, 0.0f, 1.0f, 0.0f, 1.0f);
    const Silhouette fullShape = Silhouette::of(drawFrame());
    delete full;

    TessivoPointerWidget *half = needleTowards(red, 0.0f, 0.5f, 0.0f, 1.0f);
    const RgbaImage frame = drawAndCompare("needle_half_scale_red.png");
    const Silhouette halfShape = Silhouette::of(frame);
    EXPECT_TRUE(carriesHue(frame, red));
    EXPECT_LT(halfShape.degreesFrom(0, -1), 10.0);
    EXPECT_NEAR(halfShape.farthest / fullShape.farthest, 0.54 / 0.765, 0.04);
    EXPECT_LT(halfShape.pixels, fullShape.pixels);
    delete half;
}

// Faded in half way: the needle covers the same pixels, each clearly between the background and
// the opaque needle's pixel (blending with alpha 127 of lit colours that saturate in the opaque
// needle is not a straight mix of the two pictures).
TEST_F(TessivoPointerWidgetDrawingTest, AHalfFadedNeedleShowsHalfItsColour) {
    TessivoPointerWidget *needle = needleTowards(blue, 0.0f, 0.0f, 0.0f);
    const RgbaImage opaque = drawFrame();
    needle->fadeOut(0.0f, 0.0f);
    needle->fadeIn(0.0f, 0.25f);
    scene.step(at(0.125));
    const RgbaImage faded = drawAndCompare("needle_half_faded.png");

    for (int y = 0; y < faded.height(); ++y) {
        for (int x = 0; x < faded.width(); ++x) {
            ASSERT_EQ(isBackground(faded.pixel(x, y)), isBackground(opaque.pixel(x, y)))
                << x << ", " << y;
        }
    }
    // Along the shaft, left of the light where the opaque needle does not saturate.
    for (int y : {100, 128, 160, 190}) {
        for (int x : {centre - 6, centre}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const RgbaImage::Pixel full = opaque.pixel(x, y), half = faded.pixel(x, y);
            EXPECT_GT(half.blue, background.blue + 20);
            EXPECT_LT(half.blue + 20, full.blue);
        }
    }
    delete needle;
}

// Fading in from nothing: the faded-out needle leaves no trace, and early in the fade its white
// highlights are as faint as the rest of it, not a pale sheen that washes the red out.
TEST_F(TessivoPointerWidgetDrawingTest, AFadingNeedleShowsNoSheenBeyondItsAlpha) {
    TessivoPointerWidget *needle = needleTowards(red, 0.0f, 0.0f, 0.0f);
    needle->fadeOut(0.0f, 0.0f);
    const RgbaImage gone = drawFrame();
    EXPECT_EQ(Silhouette::of(gone).pixels, 0);

    needle->fadeIn(0.0f, 0.25f);
    for (double time : {0.01, 0.05}) {
        SCOPED_TRACE(time);
        scene.step(at(time));
        const RgbaImage early = drawFrame();
        EXPECT_GT(Silhouette::of(early).pixels, 1500);
        // Premultiplied, the lit needle (highlights included) adds at most its alpha's share of
        // full white to the background.
        const double alpha = double(scene.container(*needle).color & 0xff) / 255.0;
        const double most = 255.0 * alpha + 2.0;
        int paler = 0;
        for (int y = 0; y < early.height(); ++y) {
            for (int x = 0; x < early.width(); ++x) {
                const RgbaImage::Pixel p = early.pixel(x, y);
                paler += p.green > background.green + most || p.blue > background.blue + most;
            }
        }
        EXPECT_EQ(paler, 0);
    }
    delete needle;
}

// Readings at about 1 kHz on a worker while the main thread draws frames, steps the controllers
// and fades the needle: the container's lock keeps them apart (ThreadSanitizer watches).
TEST_F(TessivoPointerWidgetDrawingTest, ReadingsFromAnotherThreadMeetFramesAndFades) {
    TessivoPointerWidget *needle = needleTowards(blue, 0.0f, 1.0f, 0.0f, 1.0f);
    std::atomic<bool> done{false};
    std::thread sensor([&] {
        for (int reading = 0; reading < 300; ++reading) {
            const float angle = 0.05f * float(reading);
            needle->setDirection(std::cos(angle), std::sin(angle), 0.3f, 0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    int frames = 0;
    while (!done) {
        MClock::step(1.0 / 60.0);
        if (frames % 10 == 0) {
            needle->fadeOut(0.0f, 0.0f);
            needle->fadeIn(0.0f, 0.1f);
        }
        drawFrame();
        ++frames;
    }
    sensor.join();
    EXPECT_GT(frames, 0);
    delete needle;
}

} // namespace
