// The scan of a style sheet held against litehtml's own reading of the same sheet: wherever the
// sheet hides a long selector (comments, quotes, escapes, brackets, at-rules, stray braces), the
// scan never finds a selector with fewer compounds, or fewer selectors, than litehtml makes.
// And what the rules give the elements they may match.
#include "platform/web/StyleSheetScan.h"

#include "tests/support/LitehtmlSelectors.h"
#include "tests/support/RepeatedText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform::web;
using testsupport::litehtmlSelectors;
using testsupport::repeated;
using testsupport::scannedSelectors;

namespace {

TEST(StyleSheetScanTest, NeverFindsLessThanLitehtmlReads) {
    // Forty compounds, more than a selector may have.
    const std::string chain = repeated("div ", 39) + "p { color: blue }";
    const std::string half = repeated("div ", 20);
    const std::string sheets[] = {
        chain,
        repeated("div>", 39) + "p{}",
        repeated("div\t", 39) + "p{}",
        repeated("div\n", 39) + "p{}",
        repeated("div/**/", 39) + "p{}",
        repeated("\\ div", 39) + " p{}",
        // Quotes and backslashes keep no brace from ending a block.
        "p { content: \"}" + chain + "\" }",
        "p { content: '}" + chain + "' }",
        "p { content: \"\\\"}" + chain + "\" }",
        "p { content: \\} " + chain + " }",
        "p \\{ color: red } " + chain,
        "p { background: url(}) } " + chain,
        "p { x: { } } " + chain,
        "} " + chain,
        "p; " + chain,
        "p:not({) { color: red } " + chain,
        // Comments go before anything else, even in a string; an unclosed one stays.
        "p { content: \"/*\" } " + chain + " /* */",
        "/* " + chain,
        "/*/ " + chain + " */",
        // At-rules end at ";" or "{"; @media's rules are rules.
        "@import url(x.css); " + chain,
        "@charset \"x\"; " + chain,
        "@foo; " + chain,
        "@media screen; " + chain,
        "@media screen { " + chain + " }",
        "@media screen { @media print { " + chain + " } }",
        "@media screen { p { content: \"}\" } " + chain + " }",
        "p {} @foo; " + chain,
        // The list splits at commas outside double quotes only.
        half + "\"x,y\" " + half + "p{}",
        half + "'x,y' " + half + "p{}",
        half + "\"x\\\",y\" " + half + "p{}",
        half + "[a,b] " + half + "p{}",
        half + ":not(a,b) " + half + "p{}",
        half + "[a=\"x,y\"] " + half + "p{}",
        half + "\"" + half + "p{}",
        // Brackets that never close, or close what they did not open.
        "p:not( " + half + "{}",
        "p[ " + half + "{}",
        "p) " + half + "{}",
        "p:not(\")\") " + half + "{}",
        "p[a=\")\"] " + half + "{}",
        // A "}" before a rule's "{" makes litehtml read its selectors again from after it, and
        // may hide an at-rule there; only spaces, tabs and line ends come before an at-rule.
        "}e,;{}",
        "}}" + half + ", " + half + "p{}",
        "} @media screen { " + chain + " }",
        "p { color: red } } @media screen { " + chain + " }",
        "@media screen { } } @media print { " + chain + " }",
        "\f@media screen { " + chain + " }",
        "@;\v{}",
        "p\fdiv{}",
        // A comment that nothing closes.
        "x/*",
        "p {} /* " + chain,
    };
    for (const std::string &css : sheets) {
        SCOPED_TRACE(css);
        const std::vector<int> read = litehtmlSelectors(css);
        const StyleSheetScan scan = scanStyleSheet(css);
        const int longest = read.empty() ? 0 : *std::max_element(read.begin(), read.end());
        EXPECT_GE(scan.mostCompoundsAndCombinators, std::uint64_t(longest));
        EXPECT_GE(scannedSelectors(scan), read.size());
    }
}

TEST(StyleSheetScanTest, EveryReadingOfARuleAgainCounts) {
    // Each of n stray braces makes litehtml read what follows it up to the "{" once more, and
    // take the declarations to the end of the sheet: the bytes read grow with the square of n.
    for (const std::size_t braces : {std::size_t{10}, std::size_t{1'000}, std::size_t{100'000}}) {
        SCOPED_TRACE(braces);
        const StyleSheetScan scan = scanStyleSheet(repeated("}", braces) + "p, q { a: b }");
        EXPECT_GE(scan.bytesRead, braces * (braces + 1) / 2);
        EXPECT_GE(scannedSelectors(scan), 2 * (braces + 1));
        EXPECT_GE(scan.selectorParts, 2 * (braces + 1));
    }
    ElementCounts elements;
    elements.add("p", "", "");
    // Read three times, each time with the declarations to the end of the sheet: first as "}}p"
    // (no name the scan can tell: any element, the paragraph) and "q" (nothing here), then
    // twice more from further on, where either selector may match any element.
    const std::uint64_t bytes = std::string_view(" a: b }").size() + matchCostBytes;
    EXPECT_EQ(appliedDeclarationBytes(scanStyleSheet("}}p, q { a: b }").declarations, elements),
              (1 + 2 * 2) * bytes);
}

TEST(StyleSheetScanTest, CommentsGoAndOneThatNothingClosesEndsTheSheet) {
    const struct {
        const char *css;
        const char *read;
    } cases[] = {
        {"a/**/b", "a b"},
        {"a/* x */b/* y */c", "a b c"},
        {"/*/ x */y", " y"},
        {"x/*", "x"},
        {"/*", ""},
        {"a/* x */b/* y", "a b"},
        {"a \"/* x */\" b", "a \" \" b"},
        {"/**/*", " *"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(styleSheetWithoutComments(c.css), c.read) << c.css;
    }
}

TEST(StyleSheetScanTest, RulesGiveTheirDeclarationsToTheElementsTheyMayMatch) {
    ElementCounts elements;
    for (int paragraph = 0; paragraph < 10; ++paragraph) {
        elements.add("p", "", paragraph == 0 ? "first" : "");
    }
    elements.add("div", "top", "x");
    // Each rule's declarations (six bytes with their spaces) and the cost of a match.
    const std::uint64_t each = 6 + matchCostBytes;
    const struct {
        const char *css;
        std::uint64_t matches;
    } cases[] = {
        {"p { a: b }", 10},
        {"div p { a: b }", 10},
        {"P.First { a: b }", 1},
        {"#top > p { a: b }", 10},
        {"p, div { a: b }", 11},
        {"p:hover, p[title] { a: b }", 20},
        // No span, no class y: nothing to match.
        {"span { a: b }", 0},
        {"span p { a: b }", 0},
        {"div.y ~ p { a: b }", 0},
        // Compounds inside parentheses ask nothing of the elements around.
        {"p:not(span b) { a: b }", 10},
        {"* { a: b }", 11},
        {"span:not(p) { a: b }", 0},
        // Quotes and unpaired brackets may hide where the selector ends: any element.
        {"span[title=\"x\"] { a: b }", 11},
        {"span) { a: b }", 11},
        {"span \"x,y\" { a: b }", 22},
        {"@media screen { p { a: b } }", 10},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(appliedDeclarationBytes(scanStyleSheet(c.css).declarations, elements),
                  c.matches * each)
            << c.css;
    }
}

} // namespace
