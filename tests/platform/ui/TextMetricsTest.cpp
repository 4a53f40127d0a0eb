#include "platform/ui/TextMetrics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform::ui;

namespace {

constexpr float size = 17;

double widthOf(std::string_view text) {
    return measureText(text, size, FontWeight::regular).width;
}

// Shortened text fits its width, ends in the ellipsis after whole characters, and keeps as
// much of the start as fits: one more character would not.
TEST(TextMetricsTest, TextThatDoesNotFitEndsInAnEllipsis) {
    const std::string ellipsisText(ellipsis);
    const struct {
        const char *what;
        std::string text;
        double width;
        std::optional<std::string> expected; // none: shortened, checked by its properties
    } cases[] = {
        {"fits whole", "Magnetic Field", widthOf("Magnetic Field"), "Magnetic Field"},
        {"nothing fits", "Field", widthOf(ellipsisText) - 1, ""},
        {"only the ellipsis fits", "Field", widthOf(ellipsisText), ellipsisText},
        {"no space before the ellipsis", "Beschleunigung aus",
         widthOf("Beschleunigung " + ellipsisText) + 1, "Beschleunigung" + ellipsisText},
        {"two-byte letters stay whole", "Feldst\u00e4rke", widthOf("Feldst\u00e4") + 8, {}},
        {"a long value", "Beschleunigungssensor", 120, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = truncatedText(c.text, size, FontWeight::regular, c.width);
        if (c.expected) {
            EXPECT_EQ(shown, *c.expected);
            continue;
        }
        ASSERT_GT(shown.size(), ellipsisText.size());
        ASSERT_TRUE(shown.ends_with(ellipsisText)) << shown;
        EXPECT_LE(widthOf(shown), c.width);
        const std::string kept = shown.substr(0, shown.size() - ellipsisText.size());
        ASSERT_TRUE(c.text.starts_with(kept)) << shown;
        // The next character (whole, however many bytes it has) would not have fitted.
        std::size_t next = kept.size() + 1;
        while (next < c.text.size() && (static_cast<unsigned char>(c.text[next]) & 0xC0) == 0x80) {
            ++next;
        }
        EXPECT_GT(widthOf(c.text.substr(0, next) + ellipsisText), c.width) << shown;
    }
}

// A title shrinks in half points to the largest size at which it fits, and is shortened at
// the smallest size when even that is too wide.
TEST(TextMetricsTest, FittedTextShrinksBeforeItShortens) {
    const std::string title = "Magnetic Field";
    const double at10 = measureText(title, 10, FontWeight::bold).width;
    const double at9 = measureText(title, 9, FontWeight::bold).width;
    const double at8 = measureText(title, 8, FontWeight::bold).width;
    const struct {
        double width;
        float size;
        bool whole;
    } cases[] = {
        {at10, 10, true},
        {at9 + 0.01, 9, true},
        {at8, 8, true},
        {at8 - 1, 8, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const FittedText fitted = fittedText(title, 10, 8, FontWeight::bold, c.width);
        EXPECT_EQ(fitted.size, c.size);
        EXPECT_EQ(fitted.text == title, c.whole) << fitted.text;
        EXPECT_LE(measureText(fitted.text, fitted.size, FontWeight::bold).width, c.width);
    }
}

} // namespace
