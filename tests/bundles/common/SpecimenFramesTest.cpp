// Specimen frames of the bundle's skins and fonts, drawn headless by the renderer from a product
// bundle the build made, compared with their reference pictures and probed where the skins'
// numbers put things: the read-out font, every hint text in the head-up strip, the instrument in
// each head-up state, and the button highlights over their hot areas.
#include "tests/support/BundleDocuments.h"
#include "tests/support/DrawingFixture.h"

#include "platform/bundle/Bundle.h"
#include "platform/bundle/StringTable.h"
#include "tests/bundles/common/BundleTestPaths.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;
using platform::RgbaImage;

namespace {

using bundletest::bundle;
using bundletest::id;

const std::filesystem::path specimenFolder =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "tests/bundles/common/golden";
constexpr uint32_t backdrop = 0x202838ff;

const Reference readout(GLText::vocabulary.type, id(0xaac895a872abbcd7));
const Reference hintText(GLText::vocabulary.type, id(0xa4d911f3c11c306c));
const Reference hintGroup(GLContainer::vocabulary.type, id(0xe4a1408a2324bc56));
const Reference zHud(GLDrawArrays::vocabulary.type, id(0x98b37fb93853a441));
const Reference xyHud(GLDrawArrays::vocabulary.type, id(0x9c649b52192f98af));
const Reference northHud(GLDrawArrays::vocabulary.type, id(0xd27d1aa1b39b8e2b));
const Reference unitIcon(GLDrawArrays::vocabulary.type, id(0xc4497a01ce6ab9af));
const Reference holdIcon(GLDrawArrays::vocabulary.type, id(0xfe8df22d9ef9fa82));
const Reference subModeHighlight(GLDrawArrays::vocabulary.type, id(0x84d7a47725da3014));
const Reference modeHighlight(GLDrawArrays::vocabulary.type, id(0xb81c2903db844d87));
const MUniqueId angleUnit = id(0xccea9b7d5c3e7f00);
const MUniqueId accelerationUnit = id(0xd881d71678031fc0);
const MUniqueId holdOn = id(0xa2e192db25a92f7d);
constexpr int64_t hudYellow = 0xffff00a0; // what the visualiser tints the z and xy displays
constexpr int64_t opaqueWhite = 0xffffffff;

// Whether a pixel differs from the window's colour by more than rounding.
bool drawnOn(const RgbaImage &frame, int x, int y) {
    return !testsupport::closeTo(frame.pixel(x, y), testsupport::pixelOf(backdrop));
}

// The columns between which anything was drawn over the window's colour.
std::pair<int, int> inkColumns(const RgbaImage &frame) {
    int left = frame.width();
    int right = -1;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (drawnOn(frame, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

class SpecimenFramesTest : public testsupport::DrawingFixture {
protected:
    static void SetUpTestSuite() {
        DrawingFixture::SetUpTestSuite();
        platform::Bundle::setMainDirectory(bundle);
    }

    // A window of the given size, whose one viewport fills it; returns the viewport.
    Reference useWindow(int width, int height) {
        frames.prepare(width, height);
        scene.change<GLWindow>(window, [&](GLWindow &w) {
            w.width = width;
            w.height = height;
            w.backgroundColor = backdrop;
        });
        return scene.addViewport(window, 0, 0, width, height, 0);
    }
    void read(const char *document, const Reference &parent) {
        testsupport::readDocument(scene, bundle / document, parent);
    }
    // The instrument as the sensor visualiser builds it: fonts and context skin under the
    // GLContext, the container skin under a 320 x 364 viewport.
    void buildInstrument() {
        const Reference viewport = useWindow(instrumentWidth, instrumentHeight);
        read("zelvora_font.xml", scene.contextReference);
        read("skin_sensor_context.xml", scene.contextReference);
        read("skin_sensor_container.xml", viewport);
    }
    RgbaImage frame() {
        return drawFrame(MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext));
    }
    template <class T, class Change> void change(const Reference &reference, Change change) {
        scene.change<T>(reference, change);
    }

    static constexpr int instrumentWidth = 320;
    static constexpr int instrumentHeight = 364;
};

TEST_F(SpecimenFramesTest, ReadOutFontDrawsItsCharactersCentredAtTheirAdvances) {
    // A view in pixels; the text is 32 pixels a line, centred on the middle.
    constexpr int width = 320;
    constexpr int height = 48;
    constexpr float scale = 32;
    const Reference view = addPixelViewIn(useWindow(width, height), width, height);
    read("zelvora_font.xml", scene.contextReference);
    const std::wstring specimen = L"-45.0 123 9.87 -.-";
    scene.add<GLText>(view, [&](GLText &text) {
        text.textBuffer = Reference(GLTextBuffer::vocabulary.type, id(0x887d8a2c677f6eee));
        text.text = MStringCRef(specimen.c_str());
        text.tx = width / 2.0f;
        text.ty = height / 2.0f;
        text.sx = scale;
        text.sy = scale;
    });
    const RgbaImage drawn = frame();
    EXPECT_TRUE(testsupport::matchesReference(drawn, specimenFolder, "specimen_readout_font.png"));

    // The ink spans the laid-out width around the middle, less the side bearings of the first
    // and last characters (a minus sign: under a quarter of its cell on either side).
    const testsupport::LoadedFont font = testsupport::loadedFont(scene, id(0x887d8a2c677f6eee));
    const float laidOut = font.width(specimen) * scale;
    const float bearing = font.advance(*font.glyph(L'-')) * scale / 4;
    const auto [left, right] = inkColumns(drawn);
    EXPECT_GE(left, std::floor(width / 2.0f - laidOut / 2));
    EXPECT_LE(left, std::ceil(width / 2.0f - laidOut / 2 + bearing));
    EXPECT_LE(right, std::ceil(width / 2.0f + laidOut / 2));
    EXPECT_GE(right, std::floor(width / 2.0f + laidOut / 2 - bearing));
}

TEST_F(SpecimenFramesTest, EveryHintTextFillsItsLaidOutWidthInTheHeadUpStrip) {
    // The strip at 163 pixels per inch on a 320-point window: 320 x 20 pixels, the text at the
    // skin's scale. Each language's twelve hints are drawn one after another and stacked.
    constexpr int width = 320;
    constexpr int height = 20;
    const Reference viewport = useWindow(width, height);
    read("DialogFont20.xml", scene.contextReference);
    read("skin_hud_container.xml", viewport);
    const testsupport::LoadedFont font = testsupport::loadedFont(scene, id(0xea8918c7e8db2fba));
    const float scale = scene.get<GLText>(hintText).sx;
    // As the visualiser shows a hint: the group opaque.
    change<GLContainer>(hintGroup, [](GLContainer &group) { group.color = 0xff; });

    const std::vector<std::string> keys = testsupport::hintKeys();
    for (const char *language : {"en", "de"}) {
        const platform::StringTable table = platform::StringTable::read(
            bundle / (std::string(language) + ".lproj") / "Localizable.strings");
        RgbaImage stacked(width, height * static_cast<int>(std::size(keys)));
        for (std::size_t row = 0; row < std::size(keys); ++row) {
            SCOPED_TRACE(std::string(language) + " " + keys[row]);
            const std::string *text = table.find(keys[row]);
            ASSERT_NE(text, nullptr);
            const MStringCRef wide = MStringCRef::fromUtf8(*text);
            change<GLText>(hintText, [&](GLText &hint) { hint.text = wide; });
            const RgbaImage strip = frame();
            const float laidOut = font.width(wide.text()) * scale;
            const auto [left, right] = inkColumns(strip);
            // Centred on the strip's middle to within the side bearings of the first and last
            // letters (a sixth of a line at most).
            EXPECT_NEAR((left + right + 1) / 2.0f, width / 2.0f, scale / 6);
            EXPECT_GE(right - left + 1, laidOut - scale / 3);
            EXPECT_LE(right - left + 1, laidOut + 2);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    stacked.setPixel(x, static_cast<int>(row) * height + y, strip.pixel(x, y));
                }
            }
        }
        EXPECT_TRUE(testsupport::matchesReference(
            stacked, specimenFolder, std::string("specimen_hints_") + language + ".png"));
    }
}

TEST_F(SpecimenFramesTest, InstrumentShowsTheHeadUpDisplayOfEachMode) {
    buildInstrument();
    // The needle viewport's centre (x 0.5, y 0.4 of the instrument); the ring lies 0.46 of the
    // display's 0.62-unit side out from it (one unit is 320 pixels), the bar reaches 0.46 too.
    const float centreX = 0.5f * instrumentWidth;
    const float centreY = 0.4f * instrumentHeight;
    const int ringDiagonal =
        static_cast<int>(std::lround(0.46f * 0.62f * instrumentWidth / std::sqrt(2.0f)));
    const int barReach = static_cast<int>(std::lround(0.3f * 0.62f * instrumentWidth));
    auto isYellowish = [](RgbaImage::Pixel pixel) {
        return pixel.red > 100 && pixel.green > 100 && pixel.blue < pixel.red / 2;
    };
    auto isWhitish = [](RgbaImage::Pixel pixel) {
        return pixel.red > 150 && pixel.green > 150 && pixel.blue > 150;
    };
    const int cx = static_cast<int>(centreX);
    const int cy = static_cast<int>(centreY);

    struct State {
        const char *name;
        int64_t zColor, xyColor, northColor;
        float xyRotation;
        MUniqueId unit;
        bool held;
        const wchar_t *readout;
    } states[] = {
        {"field", 0, 0, 0, 0, id(0xfa7bd40b9b4c8d92), false, L"48"},
        {"north", 0, 0, opaqueWhite, 0, angleUnit, false, L"312"},
        {"z_rotation", hudYellow, 0, 0, 0, angleUnit, false, L"-45.0"},
        {"y_rotation", 0, hudYellow, 0, 90, angleUnit, false, L"12.5"},
        {"x_rotation", 0, hudYellow, 0, 0, angleUnit, false, L"-3.2"},
        {"held", 0, 0, 0, 0, accelerationUnit, true, L"9.87"},
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.name);
        change<GLDrawArrays>(zHud, [&](GLDrawArrays &hud) { hud.color = state.zColor; });
        change<GLDrawArrays>(xyHud, [&](GLDrawArrays &hud) {
            hud.color = state.xyColor;
            hud.rotation = state.xyRotation;
        });
        change<GLDrawArrays>(northHud, [&](GLDrawArrays &hud) { hud.color = state.northColor; });
        change<GLDrawArrays>(unitIcon, [&](GLDrawArrays &icon) {
            icon.texture = Reference(GLTexture::vocabulary.type, state.unit);
        });
        change<GLDrawArrays>(holdIcon, [&](GLDrawArrays &icon) {
            icon.texture =
                Reference(GLTexture::vocabulary.type, state.held ? holdOn : id(0xd85de4d605ae577e));
        });
        change<GLText>(readout, [&](GLText &text) { text.text = MStringCRef(state.readout); });
        const RgbaImage drawn = frame();
        EXPECT_TRUE(testsupport::matchesReference(
            drawn, specimenFolder, std::string("specimen_instrument_") + state.name + ".png"));

        // The ring's upper right shows only with the z display; the bar's right end only with
        // the xy display unturned, its lower end only turned by 90 degrees; the north arrow's
        // head (above the centre, inside the ring) only with the north display.
        EXPECT_EQ(isYellowish(drawn.pixel(cx + ringDiagonal, cy - ringDiagonal)),
                  state.zColor != 0);
        EXPECT_EQ(isYellowish(drawn.pixel(cx + barReach, cy)),
                  state.xyColor != 0 && state.xyRotation == 0);
        EXPECT_EQ(isYellowish(drawn.pixel(cx, cy + barReach)),
                  state.xyColor != 0 && state.xyRotation == 90);
        const int arrowY = static_cast<int>(std::lround(centreY - 0.36f * 0.62f * instrumentWidth));
        EXPECT_EQ(isWhitish(drawn.pixel(cx, arrowY)), state.northColor != 0);
    }
}

TEST_F(SpecimenFramesTest, HeldButtonsLightExactlyTheirHotAreas) {
    buildInstrument();
    const RgbaImage released = frame();
    for (const Reference &highlight : {subModeHighlight, modeHighlight}) {
        change<GLDrawArrays>(highlight, [](GLDrawArrays &piece) { piece.color = -1; });
    }
    const RgbaImage held = frame();
    EXPECT_TRUE(testsupport::matchesReference(held, specimenFolder,
                                              "specimen_instrument_buttons_held.png"));

    struct Area {
        float x, y, width, height;
    };
    const Area areas[] = {{0.14f, 0.77f, 0.13f, 0.12f}, {0.72f, 0.77f, 0.12f, 0.12f}};
    // Hot-area edges in pixels; a pixel belongs to an area when its centre lies inside.
    auto inside = [&](const Area &area, int x, int y, float margin) {
        const float left = area.x * instrumentWidth,
                    right = (area.x + area.width) * instrumentWidth;
        const float top = area.y * instrumentHeight;
        const float bottom = (area.y + area.height) * instrumentHeight;
        const float px = x + 0.5f, py = y + 0.5f;
        return px > left - margin && px < right + margin && py > top - margin &&
               py < bottom + margin;
    };
    int lit = 0;
    for (int y = 0; y < instrumentHeight; ++y) {
        for (int x = 0; x < instrumentWidth; ++x) {
            const bool changed = !testsupport::closeTo(held.pixel(x, y), released.pixel(x, y));
            bool nearArea = false;
            bool wellInside = false;
            for (const Area &area : areas) {
                nearArea = nearArea || inside(area, x, y, 1);
                wellInside = wellInside || inside(area, x, y, -1);
            }
            // Nothing lights outside the areas (one pixel of slack), everything inside does.
            if (changed) {
                EXPECT_TRUE(nearArea) << "lit outside the hot areas at " << x << ", " << y;
                ++lit;
            } else {
                EXPECT_FALSE(wellInside) << "dark inside a hot area at " << x << ", " << y;
            }
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
    EXPECT_GT(lit, 0);
    // The highlights' edges are white.
    for (const Area &area : areas) {
        const int x = static_cast<int>(area.x * instrumentWidth) + 1;
        const int y = static_cast<int>((area.y + area.height / 2) * instrumentHeight);
        const RgbaImage::Pixel edge = held.pixel(x, y);
        EXPECT_GE(edge.red, 240);
        EXPECT_GE(edge.green, 240);
        EXPECT_GE(edge.blue, 240);
    }
}

} // namespace
