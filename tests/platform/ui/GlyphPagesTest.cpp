#include "platform/ui/GlyphPages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ui::GlyphPages;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// A face with every character but the CJK ideographs' and U+05D0 (Hebrew alef), over a base of
// ASCII and Latin-1.
std::vector<bool> faceOfManyScripts() {
    std::vector<bool> has(0x10000, true);
    for (unsigned int c = 0x4E00; c <= 0x9FFF; ++c) {
        has[c] = false;
    }
    has[0x05D0] = false;
    return has;
}

constexpr ImWchar latin[] = {0x0020, 0x007E, 0x00A0, 0x00FF, 0};

// The ranges as pairs, without the 0 that ends them.
std::vector<ImWchar> rangesOf(const GlyphPages &pages) {
    std::vector<ImWchar> ranges;
    for (const ImWchar *range = pages.ranges(); *range != 0; ++range) {
        ranges.push_back(*range);
    }
    return ranges;
}

TEST(GlyphPagesTest, TextInANewScriptAsksOnceForItsPage) {
    GlyphPages pages(latin, faceOfManyScripts(), 8);
    EXPECT_THAT(rangesOf(pages), ElementsAreArray(latin, 4));
    EXPECT_FALSE(pages.holds(0x0416)); // Ж

    EXPECT_TRUE(pages.note("Ускорение"));
    EXPECT_FALSE(pages.note("Жук")) << "the page was asked for already";
    pages.admitWanted();
    EXPECT_THAT(pages.heldPages(), ElementsAre(0x0400));
    EXPECT_THAT(rangesOf(pages), ElementsAre(0x20, 0x7E, 0xA0, 0xFF, 0x0400, 0x047F));
    for (unsigned int c : {0x0416u, 0x0423u, 0x0451u}) {
        EXPECT_TRUE(pages.holds(c)) << std::hex << c;
    }
    EXPECT_FALSE(pages.note("Жук, ёж"));
    EXPECT_FALSE(pages.wantsPages());
}

TEST(GlyphPagesTest, WhatTheBaseHoldsOrTheFaceLacksAsksForNothing) {
    GlyphPages pages(latin, faceOfManyScripts(), 8);
    const struct {
        const char *why;
        std::string text;
    } cases[] = {
        {"ASCII and Latin-1", "Beschleunigung ä ÿ"},
        {"control characters, among them the one the box is kept under", "\x01\t\n\x7f\u0085"},
        {"ideographs the face lacks", "\u4e2d\u6587"},
        {"a letter the face lacks in a page it has others of", "\u05d0"},
        {"nothing", ""},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(pages.note(c.text)) << c.why;
    }
    EXPECT_FALSE(pages.wantsPages());
}

// The toolkit reads a character beyond 16 bits, and a byte that is no UTF-8, as U+FFFD: that
// one never comes into the atlas, so that they show as the face's box, even where its page does.
TEST(GlyphPagesTest, TheReplacementCharacterStaysOutOfItsPage) {
    GlyphPages pages(latin, faceOfManyScripts(), 8);
    for (const std::string text : {"\U0001F600", "\xff", "\ufffd"}) {
        EXPECT_FALSE(pages.note(text));
    }
    EXPECT_TRUE(pages.note("\uffe0")); // a full-width cent sign
    pages.admitWanted();
    EXPECT_THAT(rangesOf(pages),
                ElementsAre(0x20, 0x7E, 0xA0, 0xFF, 0xFF80, 0xFFFC, 0xFFFE, 0xFFFF));
    EXPECT_FALSE(pages.holds(0xFFFD));
}

// The least recently shown page gives way to a new one; a page the current frame shows never
// does, and a page with none to give way stays out until the atlas is built for another.
TEST(GlyphPagesTest, PagesBeyondTheLimitReplaceTheLeastRecentlyShown) {
    GlyphPages pages(latin, faceOfManyScripts(), 2);
    const std::string cyrillic = "Ж", greek = "Ω", hebrew = "ש", arabic = "ع", tick = "✓";
    struct Step {
        const char *what;
        std::vector<std::string> shown; // the frame's texts, in order
        bool asks;                      // whether a text of the frame asked for a page
        std::vector<unsigned int> held; // after the atlas was built for the frame
    };
    const Step steps[] = {
        {"two scripts fill the limit", {cyrillic, greek}, true, {0x0380, 0x0400}},
        {"Greek shown again, after Cyrillic", {greek}, false, {0x0380, 0x0400}},
        {"Hebrew replaces Cyrillic, shown least recently", {hebrew}, true, {0x0380, 0x0580}},
        {"both held pages shown: Arabic stays out",
         {greek, hebrew, arabic},
         true,
         {0x0380, 0x0580}},
        {"the refused page is not asked for again",
         {greek, hebrew, arabic},
         false,
         {0x0380, 0x0580}},
        {"another page comes in, in place of the first of two shown as long ago",
         {tick},
         true,
         {0x0580, 0x2700}},
        {"the refused page is asked for again", {arabic}, true, {0x0600, 0x2700}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        pages.nextFrame();
        bool asked = false;
        for (const std::string &text : step.shown) {
            asked = pages.note(text) || asked;
        }
        EXPECT_EQ(asked, step.asks);
        if (pages.wantsPages()) {
            pages.admitWanted();
        }
        EXPECT_EQ(pages.heldPages(), step.held);
    }
}

// A page whose first code points are control characters starts the range after them: the
// toolkit's list ends at 0, and the box is kept under a control character.
TEST(GlyphPagesTest, ThePageOfTheControlCharactersStartsAfterThem) {
    constexpr ImWchar cyrillicBase[] = {0x0400, 0x04FF, 0};
    GlyphPages pages(cyrillicBase, faceOfManyScripts(), 8);
    EXPECT_TRUE(pages.note("x"));
    pages.admitWanted();
    EXPECT_THAT(rangesOf(pages), ElementsAre(0x0400, 0x04FF, 0x0020, 0x007F));
}

} // namespace
