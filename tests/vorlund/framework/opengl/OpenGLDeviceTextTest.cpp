// Text drawn headless with a tiny hand-made font (two glyphs in an 8 x 4 luminance-alpha atlas):
// lines, spaces, spacing, missing characters and the alignments, compared with the reference
// picture and probed where the layout rule puts each glyph; fonts that a file got wrong draw
// nothing and leave the matrix stack as it was.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/framework/opengl/GLTexCoords.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/GLTextBuffer.h"
#include "vorlund/framework/opengl/GLTexture.h"

#include "tests/support/DrawingFixture.h"

#include <GLES/gl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;
using platform::RgbaImage;
using testsupport::pixelOf;

namespace {

// The font: glyph "A" a solid block, glyph "B" solid in its top half only; each 0.8 wide and
// 1 high, advancing by 0.8, with 0.2 spacing after every glyph and space.
constexpr float advance = 0.8f, spacing = 0.2f, spaceWidth = 0.6f, lineHeight = 1.25f;
// Pixels per font unit.
constexpr float scale = 20.0f;

class OpenGLDeviceTextTest : public testsupport::DrawingFixture {
protected:
    void SetUp() override {
        DrawingFixture::SetUp();
        view = addPixelView();
    }
    // The font with its atlas: premultiplied luminance-alpha, left half glyph A, right half B.
    // `solid` says for each glyph whether it shows A (by default the first does) or B.
    Reference addFont(const std::wstring &characters = L"AB",
                      const std::vector<bool> &solid = {true, false}) {
        std::vector<uint8_t> atlas;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 8; ++column) {
                const uint8_t level = column < 4 || row < 2 ? 255 : 0;
                atlas.insert(atlas.end(), {level, level});
            }
        }
        std::vector<float> vertices, texCoords;
        for (const bool a : solid) {
            vertices.insert(vertices.end(), {0, 0, 0, advance, 0, 0, 0, 1, 0, advance, 1, 0});
            const float left = a ? 0.0f : 0.5f;
            texCoords.insert(texCoords.end(), {left, 0, left + 0.5f, 0, left, 1, left + 0.5f, 1});
        }
        const Reference glyphVertices = scene.addData<GLVertices>(vertices);
        const Reference glyphCoordinates = scene.addData<GLTexCoords>(texCoords);
        return scene.addTexture<GLTextBuffer>(1, 8, 4, atlas, [&](GLTextBuffer &font) {
            font.characters = characters;
            font.spacing = spacing;
            font.spaceWidth = spaceWidth;
            font.lineHeight = lineHeight;
            font.vertices = glyphVertices;
            font.texCoords = glyphCoordinates;
        });
    }
    void addText(const Reference &font, const std::wstring &text, float x, float y, int32_t hAlign,
                 int32_t vAlign, uint32_t color) {
        scene.add<GLText>(view, [&](GLText &t) {
            t.textBuffer = font;
            t.text = text;
            t.tx = x;
            t.ty = y;
            t.sx = scale;
            t.sy = scale;
            t.hAlign = hAlign;
            t.vAlign = vAlign;
            t.color = color;
        });
    }
    static int modelviewDepth() {
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        return depth;
    }

    Reference view;
};

TEST_F(OpenGLDeviceTextTest, GlyphsFollowTheLayoutOfLinesSpacesAndAlignment) {
    const Reference font = addFont();
    // Two lines, centred on (80, 40) by the widest line and the block's height; "x" is not in
    // the font and leaves no gap.
    constexpr float centreX = 80, centreY = 40;
    addText(font, L"AB A\nBxA", centreX, centreY, 0, 0, 0xffffffff);
    // One glyph ending at (150, 110), after the fixed shift of that alignment.
    constexpr float endX = 150, endY = 110;
    addText(font, L"A", endX, endY, 1, 1, 0xff8000ff);
    const RgbaImage frame = compareWithGolden(drawFrame(), "text.png");

    const float step = advance + spacing;
    const float widest = step + step + (spaceWidth + spacing) + step; // "AB A"
    const float blockHeight = 1 + lineHeight;
    const float left = centreX - widest / 2 * scale, top = centreY - blockHeight / 2 * scale;
    // The middle of a glyph's upper half, so that it is inside A and B alike.
    auto glyphAt = [&](float pen, float line) {
        return std::pair<int, int>(int(left + (pen + advance / 2) * scale),
                                   int(top + (line * lineHeight + 0.25f) * scale));
    };
    const float spaceEnd = 2 * step + spaceWidth + spacing;
    const RgbaImage::Pixel white{255, 255, 255, 255}, background = pixelOf(windowColor);
    struct Probe {
        const char *place;
        std::pair<int, int> at;
        RgbaImage::Pixel expected;
    } const probes[] = {
        {"first A", glyphAt(0, 0), white},
        {"B", glyphAt(step, 0), white},
        {"B's transparent lower half",
         {int(left + (step + advance / 2) * scale), int(top + 0.75f * scale)},
         background},
        {"the space",
         {int(left + (2 * step + spaceWidth / 2) * scale), glyphAt(0, 0).second},
         background},
        {"A after the space", glyphAt(spaceEnd, 0), white},
        {"second line's B", glyphAt(0, 1), white},
        {"A right after B, no gap for x", glyphAt(step, 1), white},
        {"nothing after the second line", glyphAt(2 * step, 1), background},
        {"A ending at its origin",
         {int(endX + (0.12f - step + advance / 2) * scale), int(endY + (0.06f - 0.5f) * scale)},
         {255, 128, 0, 255}},
        {"right of the origin", {int(endX + 0.12f * scale + 1), int(endY - 10)}, background},
    };
    for (const Probe &probe : probes) {
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(probe.at.first, probe.at.second),
                     probe.expected)
            << probe.place;
    }
    EXPECT_EQ(modelviewDepth(), 1);
}

// A character takes the glyph of its first place in the font's characters as they are when the
// text is drawn: listed twice, the first counts; changed through the store or in place in the
// font's node, the new characters count from the next frame on.
TEST_F(OpenGLDeviceTextTest, ACharacterTakesTheGlyphOfItsFirstPlaceInTheFontsCharactersNow) {
    const struct Case {
        const char *what;
        std::wstring characters;
        std::vector<bool> solid;
        // Changes the font's characters to L"BA" after a first frame, or nothing.
        enum { none, inTheStore, inPlace } change;
        bool drawsA;
    } cases[] = {
        {"listed twice: the first", L"ABA", {true, false, false}, Case::none, true},
        {"listed twice, the first shows B", L"BAA", {false, false, true}, Case::none, false},
        {"changed in the store", L"AB", {true, false}, Case::inTheStore, false},
        {"changed in the font's node", L"AB", {true, false}, Case::inPlace, false},
    };
    // "A" starting at its origin, after the fixed shift of that alignment; the middles of the
    // glyph's upper half (drawn by A and B) and lower half (by A only).
    constexpr float x = 60, y = 40;
    const int middleX = int(x + (0.24f + advance / 2) * scale);
    const int upperY = int(y + (0.12f + 0.25f) * scale), lowerY = int(y + (0.12f + 0.75f) * scale);
    const RgbaImage::Pixel white{255, 255, 255, 255}, background = pixelOf(windowColor);
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        const Reference font = addFont(test.characters, test.solid);
        const Reference text = scene
                                   .add<GLText>(view,
                                                [&](GLText &t) {
                                                    t.textBuffer = font;
                                                    t.text = L"A";
                                                    t.tx = x;
                                                    t.ty = y;
                                                    t.sx = scale;
                                                    t.sy = scale;
                                                    t.hAlign = 2;
                                                    t.vAlign = 2;
                                                    t.color = 0xffffffff;
                                                })
                                   .getReference();
        if (test.change != Case::none) {
            EXPECT_PRED2(testsupport::closeTo, drawFrame().pixel(middleX, lowerY), white);
        }
        if (test.change == Case::inTheStore) {
            scene.change<GLTextBuffer>(font, [](GLTextBuffer &f) { f.characters = L"BA"; });
        } else if (test.change == Case::inPlace) {
            const auto node = device.getStoreStruct()->getNode(font);
            MThreadMutexLock lock(node->mutex);
            static_cast<GLTextBuffer &>(*node->object).characters = L"BA";
        }
        const RgbaImage frame = drawFrame();
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(middleX, upperY), white);
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(middleX, lowerY),
                     test.drawsA ? white : background);
        scene.store->remove(text);
    }
}

TEST_F(OpenGLDeviceTextTest, AFontThatCannotDrawLeavesNothingBehind) {
    const Reference texture = scene
                                  .add<GLTexture>(scene.contextReference,
                                                  [](GLTexture &t) {
                                                      t.data = MBytesCRef("\xff\xff\xff\xff", 4);
                                                      t.pixelFormat = 3;
                                                      t.width = 2;
                                                      t.height = 2;
                                                  })
                                  .getReference();
    const Reference withoutVertices = addFont();
    scene.change<GLTextBuffer>(withoutVertices, [](GLTextBuffer &font) { font.vertices = {}; });
    const Reference withoutAtlas = addFont();
    scene.change<GLTextBuffer>(withoutAtlas, [](GLTextBuffer &font) {
        font.data = {};
        font.url = L"missing.png";
    });
    struct Case {
        const char *what;
        Reference font;
        std::wstring text;
    } const cases[] = {
        {"no font named", Reference(), L"A"},
        {"no such font", Reference(scene.contextReference, 12345), L"A"},
        {"a texture that is not a font", texture, L"A"},
        {"a font without glyph vertices", withoutVertices, L"A"},
        {"a font without its atlas image", withoutAtlas, L"A"},
        // "C" is the font's third character, but its arrays hold two glyphs.
        {"a glyph past the font's arrays", addFont(L"ABC"), L"C"},
    };
    for (const Case &test : cases) {
        const Reference text = scene
                                   .add<GLText>(view,
                                                [&](GLText &t) {
                                                    t.textBuffer = test.font;
                                                    t.text = test.text;
                                                    t.tx = 80;
                                                    t.ty = 60;
                                                    t.sx = scale;
                                                    t.sy = scale;
                                                })
                                   .getReference();
        const RgbaImage frame = drawFrame();
        EXPECT_PRED2(testsupport::closeTo, frame.pixel(80, 60), pixelOf(windowColor)) << test.what;
        EXPECT_EQ(modelviewDepth(), 1) << test.what;
        scene.store->remove(text);
    }
}

} // namespace
