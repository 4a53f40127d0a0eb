// Frames of the instrument as the program draws it: the bundle's own skins, fonts, pictures and
// hint texts, the scene an application builds (fonts, head-up strip, instrument viewport), set
// readings and a frozen clock, compared with the reference pictures in golden/, with probes of
// the needles' and the head-up displays' colours derived from the readings.
//
// The bundle's assets are this test program's main bundle (chosen before any test runs, as the
// program chooses it at start-up), read in English.
#include "app/instrument/InstrumentPreferences.h"
#include "app/instrument/TessivoPointerWidget.h"
#include "app/instrument/TessivoSensorVisualizerWidget.h"
#include "platform/bundle/Bundle.h"
#include "tests/app/instrument/InstrumentTestConstants.h"
#include "tests/app/instrument/VisualizerFixture.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedEnvironment.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/metaobject/MCriterionTrue.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace vorlund;
using namespace vorlund::opengl;
using platform::RgbaImage;

namespace {

using instrumenttest::goldenFolder;

const std::filesystem::path commonBundle =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "bundles/common";

class BundleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { platform::Bundle::setMainDirectory(commonBundle); }

private:
    testsupport::ScopedEnvironment _language{{"LANGUAGE", "en"}, {"LC_ALL", nullptr}};
};
::testing::Environment *const bundleEnvironment =
    ::testing::AddGlobalTestEnvironment(new BundleEnvironment);

class TessivoSensorVisualizerWidgetDrawingTest : public visualizertest::VisualizerFixture {
protected:
    static constexpr int width = 320;
    static constexpr int height = 364;
    static constexpr float yppi = 163.0f;

    TessivoSensorVisualizerWidgetDrawingTest() {
        removeWindow();
        widgetContext = MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext);
        const auto context = gl.contextReference();
        for (const char *font : {"zelvora_font.xml", "DialogFont20.xml"}) {
            readDocument(font, context);
        }
        window.assign(gl.add<GLWindow>(context, [](GLWindow &w) {
            w.width = width;
            w.height = height;
            w.xppi = yppi;
            w.yppi = yppi;
            w.backgroundColor = 0x101418ff;
        }));
        // The head-up strip over the top of the window and the instrument filling it, as the
        // applications lay them out.
        const GLViewport hud = gl.add<GLViewport>(window.getReference(), [](GLViewport &v) {
            v.width = width;
            v.height = 20;
            v.z = 60;
        });
        readDocument("skin_hud_container.xml", hud.getReference());
        viewport.assign(gl.add<GLViewport>(window.getReference(), [](GLViewport &v) {
            v.width = width;
            v.height = height;
            v.z = 50;
        }));
    }

    void readDocument(const char *file, const Reference &parent) {
        std::ifstream input(commonBundle / file, std::ios::binary);
        ASSERT_TRUE(input) << file;
        const std::string text((std::istreambuf_iterator<char>(input)),
                               std::istreambuf_iterator<char>());
        const auto store = gl.device().getStore();
        const auto transaction = store->createTransaction();
        MXMLReader::read(visualizertest::streamOf(text).get(), parent, {}, store, transaction);
        transaction->commit();
    }

    // The frame once the needles have turned and faded in, while the hint still shows.
    RgbaImage settledFrame(const std::string &golden) {
        MClock::step(0.5);
        frame();
        const RgbaImage picture = drawFrame();
        EXPECT_TRUE(testsupport::matchesReference(picture, goldenFolder, golden));
        return picture;
    }

    // The pixel `distance` pixels from the needles' centre (the centre of their viewport)
    // towards where a needle turned to (x, y, z) points on the screen: a reading's y points up
    // the screen, and its z only shortens the needle's picture.
    RgbaImage::Pixel towards(const RgbaImage &picture, float x, float y, float distance) {
        const MetaObjectList viewports =
            gl.store().query(viewport.getReference(), GLViewport::vocabulary.type, true,
                             MCriterionTrue(), 0, 1, MStringCRef());
        const auto &needles = static_cast<const GLViewport &>(*(*viewports)[0]);
        const float length = std::sqrt(x * x + y * y);
        const float centreX = static_cast<float>(needles.x) + needles.width / 2.0f;
        const float centreY = static_cast<float>(needles.y) + needles.height / 2.0f;
        return picture.pixel(static_cast<int>(centreX + distance * x / length),
                             static_cast<int>(centreY - distance * y / length));
    }

    static bool isBlue(RgbaImage::Pixel p) {
        return p.blue >= 96 && p.blue > 2 * p.red && p.blue > 2 * p.green;
    }
    static bool isRed(RgbaImage::Pixel p) {
        return p.red >= 96 && p.red > 2 * p.green && p.red > 2 * p.blue;
    }
    // The head-up displays' yellow at alpha 160 over the dark background.
    static bool isYellow(RgbaImage::Pixel p) {
        return p.red >= 80 && p.green >= 80 && p.blue * 2 < p.red && p.blue * 2 < p.green;
    }
    static bool isBackground(RgbaImage::Pixel p) {
        return testsupport::closeTo(p, {0x10, 0x14, 0x18, 0xff});
    }

    testsupport::ScopedFrozenClock clock{1'700'000'000.0};
};

TEST_F(TessivoSensorVisualizerWidgetDrawingTest, FieldStrength) {
    build(true, false);
    field(20, 25, -30);
    const RgbaImage picture = settledFrame("instrument_field_strength.png");
    EXPECT_TRUE(isBlue(towards(picture, 20, 25, 10)));
    // The needle's length follows 44 of 50: nothing behind its tail, and no red needle.
    EXPECT_TRUE(isBackground(towards(picture, -20, -25, 80)));
}

TEST_F(TessivoSensorVisualizerWidgetDrawingTest, North) {
    setPreference(InstrumentPreferences::magneticSubMode, MValue(int32_t{1}));
    build(true, false);
    accelerate(0, 0, -1);
    field(14.142f, 14.142f, -40);
    const RgbaImage picture = settledFrame("instrument_north.png");
    // The needle shows the horizontal field at full length.
    EXPECT_TRUE(isBlue(towards(picture, 1, 1, 10)));
    EXPECT_TRUE(isBlue(towards(picture, 1, 1, 80)));
}

TEST_F(TessivoSensorVisualizerWidgetDrawingTest, Declination) {
    setPreference(InstrumentPreferences::magneticSubMode, MValue(int32_t{2}));
    build(true, false);
    accelerate(0, -0.7f, -0.7f);
    field(0, 20, -40);
    const RgbaImage picture = settledFrame("instrument_declination.png");
    // Both needles: gravity's red one up the screen towards the viewer, the field's blue one up
    // and away, behind it.
    EXPECT_TRUE(isRed(towards(picture, 0, 1, 40)));
    EXPECT_TRUE(isBlue(towards(picture, 0, -1, 20)));
}

TEST_F(TessivoSensorVisualizerWidgetDrawingTest, Magnitude) {
    setPreference(InstrumentPreferences::accelerationSubMode, MValue(int32_t{0}));
    build(false, true);
    accelerate(0.3f, -0.9f, -0.2f);
    const RgbaImage picture = settledFrame("instrument_magnitude.png");
    // Up the screen, against gravity.
    EXPECT_TRUE(isRed(towards(picture, -0.3f, 0.9f, 20)));
    EXPECT_TRUE(isBackground(towards(picture, 0.3f, -0.9f, 80)));
}

TEST_F(TessivoSensorVisualizerWidgetDrawingTest, RotationAboutY) {
    build(false, true);
    accelerate(0.5f, -0.1f, -0.8f);
    const RgbaImage picture = settledFrame("instrument_rotation_y.png");
    // The projection on the xz plane points left, and the xy display, turned upright, shows
    // yellow above and below the centre but not beside it.
    EXPECT_TRUE(isRed(towards(picture, -1, 0, 20)));
    EXPECT_TRUE(isYellow(towards(picture, 0, 1, 70)));
    EXPECT_TRUE(isYellow(towards(picture, 0, -1, 70)));
    EXPECT_FALSE(isYellow(towards(picture, 1, 0, 70)));
}

TEST_F(TessivoSensorVisualizerWidgetDrawingTest, AccelerationRelative) {
    setPreference(InstrumentPreferences::accelerationSubMode, MValue(int32_t{0}));
    TessivoSensorVisualizerWidget &widget = build(false, true);
    accelerate(0, -1, 0);
    tap(widget.getState().modeArea);
    accelerate(0.3f, -1, 0.1f);
    const RgbaImage picture = settledFrame("instrument_acceleration_relative.png");
    // (0.3, 0, 0.1) from the zero point: to the right, a third of the full length.
    EXPECT_TRUE(isRed(towards(picture, 1, 0, 20)));
    EXPECT_TRUE(isBackground(towards(picture, 1, 0, 80)));
    EXPECT_TRUE(isBackground(towards(picture, -1, 0, 40)));
}

} // namespace
