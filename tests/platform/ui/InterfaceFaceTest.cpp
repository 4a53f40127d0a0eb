#include "platform/ui/InterfaceFace.h"

#include "platform/ui/TextMetrics.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform::ui;

namespace {

// Both weights in one atlas, built, with the boxes drawn into its pixels.
class InterfaceFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (FontWeight weight : {FontWeight::regular, FontWeight::bold}) {
            faces.emplace_back(atlas, weight, 34, ImFontConfig());
        }
        atlas.GetTexDataAsAlpha8(&coverage, &width, &height);
        for (const InterfaceFace &face : faces) {
            face.drawMissingGlyph(atlas, coverage, width);
        }
    }

    ImFontAtlas atlas;
    std::vector<InterfaceFace> faces;
    unsigned char *coverage = nullptr;
    int width = 0;
    int height = 0;
};

// What a user of German or English types: ASCII, Latin-1, and the characters of the keyboard
// layouts' further levels and of the Windows code page the desktop's texts come in.
TEST_F(InterfaceFaceTest, EveryTypedCharacterHasAGlyphOfItsOwn) {
    std::vector<ImWchar> typed;
    for (ImWchar c = 0x21; c <= 0x7E; ++c) {
        typed.push_back(c);
    }
    for (ImWchar c = 0xA1; c <= 0xFF; ++c) {
        typed.push_back(c);
    }
    for (ImWchar c : {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                      0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178,
                      0x0142, 0x0131, 0x017F, 0x2190, 0x2193, 0x215B, 0x2126}) {
        typed.push_back(c);
    }
    for (const InterfaceFace &face : faces) {
        for (ImWchar c : typed) {
            const ImFontGlyph *glyph = face.font()->FindGlyphNoFallback(c);
            ASSERT_NE(glyph, nullptr) << "U+" << std::hex << c;
            EXPECT_TRUE(glyph->Visible) << "U+" << std::hex << c;
        }
    }
}

// The inked runs (coverage above half) along a line of the atlas's pixels.
int inkedRuns(const unsigned char *coverage, int from, int count, int step) {
    int runs = 0;
    bool inked = false;
    for (int i = 0; i < count; ++i) {
        const bool now = coverage[from + i * step] > 128;
        runs += now && !inked ? 1 : 0;
        inked = now;
    }
    return runs;
}

// A character the face lacks is drawn as the face's missing-glyph box: a glyph wider than an
// "i", standing where a capital stands, a hollow rectangle. It is never the question mark.
TEST_F(InterfaceFaceTest, ACharacterTheFaceLacksIsTheMissingGlyphBox) {
    for (const InterfaceFace &face : faces) {
        ImFont &font = *face.font();
        for (ImWchar lacking : {0x4E2D, 0x0E01, 0xFFFD, 0x0001}) {
            const ImFontGlyph *glyph = font.FindGlyph(lacking);
            ASSERT_NE(glyph, nullptr);
            EXPECT_EQ(glyph->Codepoint, missingGlyphCharacter) << "U+" << std::hex << lacking;
        }
        const ImFontGlyph &box = *font.FindGlyph(0x4E2D);
        ASSERT_NE(&box, font.FindGlyph('?'));
        EXPECT_GT(box.AdvanceX, font.FindGlyph('i')->AdvanceX);
        EXPECT_NEAR(box.Y0, font.FindGlyph('H')->Y0, 2);
        // Its pixels in the atlas: across its middle row the two sides, down its middle column
        // the top and the bottom, nothing between.
        const int left = static_cast<int>(box.U0 * static_cast<float>(width) + 0.5f);
        const int right = static_cast<int>(box.U1 * static_cast<float>(width) + 0.5f);
        const int top = static_cast<int>(box.V0 * static_cast<float>(height) + 0.5f);
        const int bottom = static_cast<int>(box.V1 * static_cast<float>(height) + 0.5f);
        ASSERT_GT(right - left, 8);
        ASSERT_GT(bottom - top, 8);
        const int middleRow = (top + bottom) / 2, middleColumn = (left + right) / 2;
        EXPECT_EQ(inkedRuns(coverage, middleRow * width + left, right - left, 1), 2);
        EXPECT_EQ(inkedRuns(coverage, top * width + middleColumn, bottom - top, width), 2);
    }
}

// Measuring agrees with drawing: the euro sign takes its own width, not the question mark's.
TEST(InterfaceFaceMetricsTest, TheEuroSignIsMeasuredAsItself) {
    EXPECT_NE(measureText("\u20ac", 17, FontWeight::regular).width,
              measureText("?", 17, FontWeight::regular).width);
    EXPECT_EQ(measureText("\u4e2d", 17, FontWeight::regular).width,
              measureText("\u4e8c", 17, FontWeight::regular).width);
    EXPECT_NE(measureText("\u4e2d", 17, FontWeight::regular).width,
              measureText("?", 17, FontWeight::regular).width);
}

} // namespace
