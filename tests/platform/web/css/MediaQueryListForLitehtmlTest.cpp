#include "platform/web/css/MediaQueryListForLitehtml.h"

#include "platform/web/WebDocumentContainer.h"

#include <litehtml/litehtml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::web::mediaQueryListForLitehtml;

// Whether litehtml, told the features the web view's container reports for a view of the size,
// matches the list it is given for the one written.
bool litehtmlMatches(const std::string &written, int width, int height) {
    platform::web::WebDocumentContainer container({});
    container.setClientSize(width, height);
    litehtml::media_features features;
    container.get_media_features(features);
    const litehtml::media_query_list::ptr read =
        litehtml::media_query_list::create_from_string(mediaQueryListForLitehtml(written), nullptr);
    // litehtml reads no list at all as one that always matches.
    if (!read) {
        return true;
    }
    read->apply_media_features(features);
    return read->is_used();
}

struct ViewSize {
    int width;
    int height;
    bool matches;
};

// A desktop browser's answers in its light scheme, with a mouse, by the rules of Media Queries
// level 4 (and level 5's preferences): each query at views of a size, a width given alone
// standing for a view 600 points high. "litehtml:" says what litehtml 0.6 answered by itself
// where the section's comment does not.
TEST(MediaQueryListForLitehtmlTest, QueriesMatchWhereADesktopBrowserInItsLightSchemeMatchesThem) {
    const auto at = [](std::initializer_list<std::pair<int, bool>> widths) {
        std::vector<ViewSize> sizes;
        for (const auto &[width, matches] : widths) {
            sizes.push_back({width, 600, matches});
        }
        return sizes;
    };
    const auto always = [&at](bool matches) { return at({{320, matches}, {1280, matches}}); };
    const struct {
        const char *query;
        std::vector<ViewSize> sizes;
    } cases[] = {
        // The preferences and the mouse: litehtml matched every one.
        {"(prefers-color-scheme: dark)", always(false)},
        {"(prefers-color-scheme: light)", always(true)},
        {"(prefers-reduced-motion: reduce)", always(false)},
        {"(prefers-reduced-motion: no-preference)", always(true)},
        {"(hover: hover)", always(true)},
        {"(hover: none)", always(false)},
        {"(any-hover: hover)", always(true)},
        {"(pointer: fine)", always(true)},
        {"(any-pointer: coarse)", always(false)},
        {"(prefers-contrast: more)", always(false)},
        {"(forced-colors: active)", always(false)},
        {"(inverted-colors: inverted)", always(false)},
        {"(scripting: enabled)", always(false)},
        {"(scripting: none)", always(true)},
        {"(update: fast)", always(true)},
        {"(color-gamut: srgb)", always(true)},
        {"(color-gamut: p3)", always(false)},
        {"(display-mode: browser)", always(true)},
        // A feature alone is true unless its value is 0, none or no-preference.
        {"(hover)", always(true)},
        {"(prefers-reduced-motion)", always(false)},
        {"(prefers-color-scheme)", always(true)},
        {"(scripting)", always(false)},
        {"(color)", always(true)},
        {"(monochrome)", always(false)},
        {"(color-index)", always(false)}, // litehtml: true
        {"(grid)", always(false)},        // litehtml: true
        // Numbers and resolutions: 8 bits a colour, one dot a px.
        {"(min-color: 8)", always(true)},
        {"(min-color: 9)", always(false)},
        {"(monochrome: 0)", always(true)},
        {"(min-resolution: 2dppx)", always(false)},
        {"(resolution: 96dpi)", always(true)},
        {"(max-resolution: 1x)", always(true)},
        {"(-webkit-min-device-pixel-ratio: 2)", always(false)},
        {"(-webkit-min-device-pixel-ratio: 1)", always(true)},
        // 3-D transforms, as WebKit's and Blink's browsers report them (Bootstrap 3's query).
        {"all and (transform-3d), (-webkit-transform-3d)", always(true)},
        {"(-webkit-transform-3d: 1)", always(true)},
        {"(-webkit-transform-3d: 0)", always(false)},
        {"(transform-3d)", always(false)},
        {"(-webkit-min-transform-3d: 0)", always(false)},
        // Media types: a screen; an unknown type matches nothing.
        {"screen", always(true)},
        {"all", always(true)},
        {"print", always(false)},
        {"tv", always(false)},
        {"speech", always(false)},
        {"paper", always(false)}, // litehtml: true
        {"ONLY SCREEN", always(true)},
        {"not print", always(true)},
        {"not screen", always(false)},
        {"not paper", always(true)}, // litehtml: false
        // "and" after the type: litehtml took each word for the type again.
        {"print and (min-width: 1px)", always(false)},
        {"screen and (prefers-color-scheme: dark)", always(false)},
        {"only screen and (hover: hover)", always(true)},
        {"not screen and (prefers-color-scheme: dark)", always(true)},
        {"not all and (monochrome)", always(true)},
        // Lists: any query of them; one that breaks the grammar is "not all" alone.
        {"print, screen", always(true)},
        {"print, (prefers-color-scheme: dark)", always(false)},
        {"screen and, print", always(false)},
        {"screen and, screen", always(true)},
        {"(prefers-color-scheme: dark), (min-width: 600px)", at({{599, false}, {600, true}})},
        {"", always(true)},
        // Unknown features and values, and text in parentheses that is no condition, are
        // unknown: neither true nor false, and a query left unknown matches nothing.
        {"(unknown-feature)", always(false)},
        {"(unknown-feature: 1px)", always(false)},
        {"(hover: sometimes)", always(false)},
        {"(min-hover: hover)", always(false)},
        {"(min-width)", always(false)},
        {"(min-width: 600)", always(false)},
        {"not (unknown-feature)", always(false)},
        {"not (hover: sometimes)", always(false)},
        {"(unknown-feature) or (color)", always(true)},
        {"(unknown-feature) and (color)", always(false)},
        {"not ((unknown-feature) and (monochrome))", always(true)},
        {"(print)", always(false)},
        {"calc(1) or (hover)", always(true)},
        // Queries that break the grammar.
        {"only (color)", always(false)},
        {"screen and (color) or (hover)", always(false)},
        {"(color) and (hover) or (pointer)", always(false)},
        {"not not (color)", always(false)},
        {"screen screen", always(false)},
        {"and", always(false)},
        {"(color) and", always(false)},
        {"(width > = 600px)", always(false)},
        // The view's width, tested by litehtml at each layout, in whole points.
        {"(min-width: 600px)", at({{599, false}, {600, true}})},
        {"(max-width: 600px)", at({{600, true}, {601, false}})},
        {"(min-width: 600.5px)", at({{600, false}, {601, true}})}, // litehtml: true at 600
        {"(max-width: 767.98px)", at({{767, true}, {768, false}})},
        {"(min-width: 37.5em)", at({{599, false}, {600, true}})},
        {"(min-width: 450pt)", at({{599, false}, {600, true}})},
        {"(width >= 600px)", at({{599, false}, {600, true}})}, // litehtml: true at every width
        {"(width > 600px)", at({{600, false}, {601, true}})},
        {"(width < 600px)", at({{599, true}, {600, false}})},
        {"(600px <= width)", at({{599, false}, {600, true}})},
        {"(400px < width <= 600px)", at({{400, false}, {401, true}, {600, true}, {601, false}})},
        {"(600px >= width > 400px)", at({{400, false}, {401, true}, {600, true}, {601, false}})},
        {"(width: 600px)", at({{599, false}, {600, true}, {601, false}})},
        {"not all and (min-width: 600px)", at({{599, true}, {600, false}})},
        {"not (min-width: 600px)", at({{599, true}, {600, false}})},
        {"(max-width: 400px) or (min-width: 600px)",
         at({{400, true}, {401, false}, {599, false}, {600, true}})},
        {"not ((min-width: 400px) and (max-width: 600px))",
         at({{399, true}, {400, false}, {600, false}, {601, true}})},
        {"((min-width: 600px) and (hover)) or (print)", at({{599, false}, {600, true}})},
        {"screen and (min-width: 600px) and (prefers-reduced-motion: reduce)", always(false)},
        // ch and ex at the default font of 16px (half its size, as CSS takes them where no font
        // tells), vw and vh of the view's size, calc(), min(), max() and clamp().
        {"(min-width: 75ch)", at({{599, false}, {600, true}})},
        {"(max-width: 50ex)", at({{400, true}, {401, false}})},
        {"(min-width: 50vw)", always(true)},
        {"(max-width: 50dvw)", always(false)},
        {"(width: 100vw)", always(true)},
        {"(width < 100vw)", always(false)},
        {"(min-width: calc(600px + 2em))", at({{631, false}, {632, true}})},
        {"(min-width: calc((500px + 100px) / 2 * 2))", at({{599, false}, {600, true}})},
        {"(max-width: calc(100vw - 1px))", always(false)},
        {"(min-width: calc(100vw - 2 * 1rem))", always(true)},
        {"(min-width: calc(50vw + 150px))", at({{299, false}, {300, true}})},
        {"(max-width: calc(600px - 50vw))", at({{400, true}, {401, false}})},
        {"(calc(400px + 1px) < width)", at({{401, false}, {402, true}})},
        {"(min-width: calc(calc(300px) * 2))", at({{599, false}, {600, true}})},
        {"(min-width: max(600px, 40em))", at({{639, false}, {640, true}})},
        {"(min-width: min(600px, 40em))", at({{599, false}, {600, true}})},
        {"(min-width: clamp(300px, 50em, 700px))", at({{699, false}, {700, true}})},
        {"(min-color: calc(4 + 4))", always(true)},
        {"(min-resolution: calc(1dppx + 96dpi))", always(false)},
        {"(min-aspect-ratio: calc(8 * 2) / 9)", {{1600, 900, true}, {1500, 900, false}}},
        // calc() that no browser reads: no space around "+", a product of lengths, a division
        // by zero, a sum of a length and a number, a percentage.
        {"(min-width: calc(600px+10px))", always(false)},
        {"(min-width: calc(600px * 2px))", always(false)},
        {"(min-width: calc(600px / 0))", always(false)},
        {"(min-width: calc(600px + 2))", always(false)},
        {"(min-width: calc(50%))", always(false)},
        // A 0 written alone is a length; a math function's 0 is a number, which no length is.
        {"(min-width: 0)", always(true)},
        {"(max-width: 0)", always(false)},
        {"(min-width: calc(0))", always(false)},
        {"not all and (min-width: calc(0))", always(false)},
        {"(min-width: max(0))", always(false)},
        {"(max-width: min(0, 0))", always(false)},
        {"(min-width: calc(0px))", always(true)},
        {"(min-width: 1000000000px)", always(false)},
        {"(max-width: 1000000000px)", always(true)},
        // Its height, orientation and aspect ratio.
        {"(min-height: 500px)", {{800, 499, false}, {800, 500, true}}},
        {"(height < 500px)", {{800, 499, true}, {800, 500, false}}},
        {"(orientation: portrait)", {{320, 480, true}, {480, 480, true}, {1024, 768, false}}},
        {"(orientation: landscape)", {{320, 480, false}, {1024, 768, true}}},
        {"not (orientation: landscape)", {{320, 480, true}, {1024, 768, false}}},
        {"(min-aspect-ratio: 4/3)", {{1024, 768, true}, {1000, 768, false}}},
        {"(aspect-ratio > 1)", {{1024, 768, true}, {320, 480, false}}},
        // vh against the height, and against the width a bound on the ratio of the two.
        {"(min-height: calc(50vh + 100px))", {{800, 199, false}, {800, 200, true}}},
        {"(min-width: 100vh)", {{800, 600, true}, {600, 600, true}, {600, 800, false}}},
        {"(max-height: 50vw)", {{800, 400, true}, {800, 420, false}}},
    };
    for (const auto &c : cases) {
        for (const ViewSize &size : c.sizes) {
            EXPECT_EQ(litehtmlMatches(c.query, size.width, size.height), size.matches)
                << c.query << " at " << size.width << " x " << size.height << ", given as \""
                << mediaQueryListForLitehtml(c.query) << "\"";
        }
    }
}

// Queries litehtml reads alike are given as they are written in its words, and what is given
// is given again: the web view may read a sheet twice.
TEST(MediaQueryListForLitehtmlTest, WhatIsGivenReadsTheSameAgain) {
    for (const char *query :
         {"(prefers-color-scheme: dark)", "screen", "(min-width: 600.5px) and (hover)",
          "not ((min-width: 400px) and (max-width: 600px))", "(orientation: portrait)",
          "(min-aspect-ratio: 16/9)", "(400px < height <= 600px), (width < 30em)"}) {
        const std::string given = mediaQueryListForLitehtml(query);
        EXPECT_EQ(mediaQueryListForLitehtml(given), given) << query;
    }
    EXPECT_EQ(mediaQueryListForLitehtml("all and (min-width: 600px) and (max-width: 799px)"),
              "all and (min-width: 600px) and (max-width: 799px)");
}

// Queries made to cost: nesting deeper than the bound is unknown, and a query that would need
// more than 16 queries to litehtml matches nothing.
TEST(MediaQueryListForLitehtmlTest, DeepOrCostlyQueriesMatchNothingWithinTheirBounds) {
    const auto nested = [](int levels) {
        return std::string(levels, '(') + "(color)" + std::string(levels, ')');
    };
    EXPECT_EQ(mediaQueryListForLitehtml(nested(100000)), "not all");
    EXPECT_EQ(mediaQueryListForLitehtml(nested(31)), "all");
    EXPECT_EQ(mediaQueryListForLitehtml(nested(32)), "not all");
    // calc() in calc(): read to the same depth.
    const auto nestedCalc = [](int levels) {
        std::string calc;
        for (int level = 0; level < levels; ++level) {
            calc += "calc(";
        }
        return "(min-width: " + calc + "600px" + std::string(levels, ')') + ")";
    };
    EXPECT_EQ(mediaQueryListForLitehtml(nestedCalc(100000)), "not all");
    EXPECT_EQ(mediaQueryListForLitehtml(nestedCalc(32)), "all and (min-width: 600px)");
    EXPECT_EQ(mediaQueryListForLitehtml(nestedCalc(33)), "not all");
    // Pairs of sizes, each either of two: 2^4 boxes within the bound, 2^5 beyond.
    const auto pairs = [](int count) {
        std::string query;
        for (int pair = 1; pair <= count; ++pair) {
            query += std::string(pair > 1 ? " and " : "") + "((min-width: " + std::to_string(pair) +
                     "px) or (min-height: " + std::to_string(pair) + "px))";
        }
        return query;
    };
    EXPECT_NE(mediaQueryListForLitehtml(pairs(4)), "not all");
    EXPECT_EQ(mediaQueryListForLitehtml(pairs(5)), "not all");
}

} // namespace
