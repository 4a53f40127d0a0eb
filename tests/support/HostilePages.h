// Pages made to cost litehtml more than the web view lets a page cost, one of each shape, made
// here in their few kilobytes (each with the style sheet it links, when it links one, and the
// picture tile.png beside it): tags spelt in text the parser decodes, formatting elements
// reopened in every block, table grids far wider than their cells (also of elements that style
// makes tables), many attributes, misnesting the parser deepens, style too much for the
// elements, words deep in elements, floods of floating elements, tables nested in tables' cells,
// frames of more vertices than 16-bit indices reach (pictures repeated in tiles of a point, tiny
// words), boxes and pictures placed billions of points away, text that style makes for every
// element, style sheets importing themselves (alone or in a loop of sheets) or one another deeper
// than the limit, selectors that are long, nested, many or share long declarations, stray braces
// that make litehtml read a rule again or hide one, and comments that nothing closes. Each
// either shows, or is refused for what its trial measured.
#pragma once

#include "platform/image/PngFile.h"
#include "tests/support/RepeatedText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// How a page ends: shown, or refused for what its trial measured or for a style sheet's bytes.
// Which of the trial's bounds a costly page meets first, its time or its memory, depends on the
// machine's speed: both say the page costs too much.
enum class Ending { shown, tooCostly, drawsTooMuch, crashes, unreadable, styleSheetTooLarge };

struct HostilePage {
    const char *name;
    std::string html;
    // The text of hostile.css beside the page; empty when the page links none.
    std::string styleSheet;
    Ending ending;
    // Other style sheets beside it, by name, that it or they import.
    std::vector<std::pair<std::string, std::string>> moreStyleSheets = {};

    bool shown() const { return ending == Ending::shown; }
};

// Whether the web view's refusal says what the ending expects.
inline bool refusalSays(Ending ending, const std::string &refusal) {
    const auto says = [&refusal](const char *words) {
        return refusal.find(words) != std::string::npos;
    };
    switch (ending) {
    case Ending::shown:
        return false;
    case Ending::tooCostly:
        return says("took more than") || says("needed more than");
    case Ending::drawsTooMuch:
        return says("things a frame");
    case Ending::crashes:
        return says("litehtml crashed on it");
    case Ending::unreadable:
        return says("litehtml could not read it");
    case Ending::styleSheetTooLarge:
        return says("style sheets is larger than");
    }
    return false;
}

// The picture the pages repeat, tile.png: 2 x 2 points, a light blue dot at the top left of
// white.
inline constexpr platform::RgbaImage::Pixel tileDot{0xb4, 0xc8, 0xff, 0xff};
inline void writeTile(const std::filesystem::path &folder) {
    platform::RgbaImage tile(2, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            tile.setPixel(
                x, y, x == 0 && y == 0 ? tileDot : platform::RgbaImage::Pixel{255, 255, 255, 255});
        }
    }
    ASSERT_TRUE(platform::PngFile::write((folder / "tile.png").string(), tile));
}

// The shipped manual's front page and style sheet, the page linking hostile.css for its style.
inline std::string shippedManual(const std::string &file) {
    std::ifstream in(std::string(VORLUND_SOURCE_DIR) + "/bundles/common/manual/" + file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string shippedManualLinkingHostileStyle() {
    std::string page = shippedManual("index.html");
    page.replace(page.find("href=\"style.css\""), 16, "href=\"hostile.css\"");
    return page;
}
inline const char *const tiledBodyBackground = "body { background: #ffffff url(tile.png); }";

inline std::vector<HostilePage> hostilePages() {
    const std::string spelt = repeated("&lt;b&gt;", 20'000);
    // Formatting elements with attributes of their own, left open, then the blocks the parser
    // reopens each of them in.
    const auto formattingThenBlocks = [](int formatting, int blocks) {
        std::string page = "<div>";
        for (int index = 0; index < formatting; ++index) {
            page += "<b id=" + std::to_string(index) + ">";
        }
        return page + "</div>" + repeated("<p>x</p>", blocks);
    };
    std::string attributes = "<p";
    for (int index = 0; index < 140'000; ++index) {
        attributes += " a" + std::to_string(index);
    }
    attributes += ">x</p>";
    std::string manyRules;
    for (int rule = 0; rule < 60'000; ++rule) {
        manyRules += repeated("div ", 12) + "span.c" + std::to_string(rule) + " { color: red }\n";
    }
    const std::string link = "<link rel=stylesheet href=hostile.css>";
    const std::string manual = shippedManualLinkingHostileStyle();
    const std::string manualStyle = shippedManual("style.css");
    const std::string importSelf = "@import url(hostile.css);\n";
    // Sheets that import the next, the last importing nothing.
    std::vector<std::pair<std::string, std::string>> chain;
    for (int sheet = 1; sheet < 20; ++sheet) {
        chain.emplace_back("chain-" + std::to_string(sheet) + ".css",
                           sheet < 19 ? "@import url(chain-" + std::to_string(sheet + 1) + ".css);"
                                      : "p { color: blue }");
    }
    // A rule whose selector joins so many compounds by the combinator.
    const auto longSelector = [](const std::string &compound, const std::string &combinator,
                                 int compounds) {
        return repeated(compound + combinator, compounds - 1) + "p { color: blue }\n";
    };
    const auto nestedNot = [&manualStyle](int depth) {
        return manualStyle + "p" + repeated(":not(", depth) + "a" + repeated(")", depth) +
               " { color: blue }";
    };
    return {
        {"20,000 tags spelt in noscript", "<noscript>" + spelt + "</noscript>", "", Ending::shown},
        {"20,000 tags spelt in a style element of svg", "<svg><style>" + spelt + "</style></svg>",
         "", Ending::shown},
        {"20,000 tags spelt in a script element of math",
         "<math><script>" + spelt + "</script></math>", "", Ending::shown},
        {"2,000 formatting elements reopened in 2,000 blocks", formattingThenBlocks(2'000, 2'000),
         "", Ending::tooCostly},
        {"6,000 formatting elements reopened in 6,000 blocks", formattingThenBlocks(6'000, 6'000),
         "", Ending::tooCostly},
        {"90 formatting elements reopened in 2,000 blocks", formattingThenBlocks(90, 2'000), "",
         Ending::tooCostly},
        {"20 columns of 1,000 over 1,000 rows",
         "<table><tr>" + repeated("<td colspan=1000>a", 20) + repeated("<tr><td>b", 1'000) +
             "</table>",
         "", Ending::tooCostly},
        {"a cell 1,000 rows high beside rows of 100 columns",
         "<table><tr><td rowspan=1000 colspan=200>a" + repeated("<tr><td colspan=100>b", 999) +
             "</table>",
         "", Ending::shown},
        {"style making 3,000 rows of one cell and a row of 3,000",
         link + "<div class=t>" + repeated("<div class=r><span>x</span></div>", 3'000) +
             "<div class=r>" + repeated("<span></span>", 3'000) + "</div></div>",
         "div.t { display: table } div.r { display: table-row } span { display: table-cell }",
         Ending::tooCostly},
        {"a table of 250 rows by 1,000 columns",
         "<table><tr><td colspan=1000>a" + repeated("<tr><td>b", 249) + "</table>", "",
         Ending::shown},
        {"140,000 attributes on one element", attributes, "", Ending::tooCostly},
        {"20,000 inline elements ended around blocks", repeated("<b><div>x</b>", 20'000), "",
         Ending::tooCostly},
        {"20,000 self-closed divisions", repeated("<div/>", 20'000), "", Ending::tooCostly},
        {"a style sheet of 60,000 rules",
         link + repeated("<div>", 40) + repeated("<span>x</span>", 3'000), manyRules,
         Ending::styleSheetTooLarge},
        {"5,000 rules of 14 parts over 3,000 elements",
         link + repeated("<div>", 40) + repeated("<span>x</span>", 3'000),
         repeated(repeated("div ", 13) + "span { color: red }\n", 5'000), Ending::tooCostly},
        {"20,000 words in 100 nested spans", repeated("<span>", 100) + repeated("x ", 10'000), "",
         Ending::shown},
        {"20,000 elements a style sheet floats", link + repeated("<b>x</b>", 20'000),
         "b { float: left }", Ending::tooCostly},
        {"50 floating elements", link + repeated("<b>x</b>", 50), "b { float: left }",
         Ending::shown},
        {"20 nested tables", repeated("<table><tr><td>", 20) + "x", "", Ending::tooCostly},
        {"tables nested 5 deep, two cells a row", repeated("<table><tr><td>a<td>", 5) + "x", "",
         Ending::shown},
        {"20 nested divisions a style sheet makes tables", link + repeated("<div>", 20) + "x",
         "div { display: table }", Ending::tooCostly},
        {"5 nested divisions a style sheet makes tables", link + repeated("<div>", 5) + "x",
         "div { display: table }", Ending::shown},
        {"the shipped manual with a tiled body background", shippedManualLinkingHostileStyle(),
         shippedManual("style.css") + tiledBodyBackground, Ending::shown},
        {"a box 130 points square of tiles of a point",
         "<div style=\"width:130px;height:130px;background-image:url(tile.png);"
         "background-size:1px 1px\"></div>",
         "", Ending::shown},
        {"9,000 words of two letters a point high",
         "<p style=\"font-size:1px\">" + repeated("xx ", 9'000) + "</p>", "", Ending::shown},
        {"a box 2,000 points square of tiles of a point",
         "<div style=\"width:2000px;height:2000px;background-image:url(tile.png);"
         "background-size:1px\"></div>",
         "", Ending::shown},
        {"a box 4,000 by 30,000 points of tiles of a point",
         "<div style=\"width:4000px;height:30000px;background-image:url(tile.png);"
         "background-size:1px\"></div>",
         "", Ending::shown},
        {"a box 2,147,483,000 points square, its picture repeated across",
         "<div style=\"width:2147483000px;height:2147483000px;background-image:url(tile.png);"
         "background-repeat:repeat-x\"></div>",
         "", Ending::shown},
        {"a box 300 points square, its picture 2,000,000,000 points away",
         "<div style=\"width:300px;height:300px;background-image:url(tile.png);"
         "background-position:2000000000px 2000000000px\"></div>",
         "", Ending::shown},
        {"a :before of 20,000 letters on 40,000 elements",
         "<style>i:before{content:\"" + repeated("q", 20'000) + "\"}</style>" +
             repeated("<i></i>", 40'000),
         "", Ending::tooCostly},
        {"a :before of 10,000 words on 2,000 elements",
         "<style>i:before{content:\"" + repeated("q ", 10'000) + "\"}</style>" +
             repeated("<i></i>", 2'000),
         "", Ending::tooCostly},
        {"a linked :before of 100 KB with a counter on 6,000 paragraphs",
         link + repeated("<p>x</p>", 6'000),
         "p:before { content: \"" + repeated("q", 100'000) + "\" counter(n) }", Ending::tooCostly},
        {"a linked :before of a few words on 2,000 list items",
         link + "<ul>" + repeated("<li>x</li>", 2'000) + "</ul>",
         "li:before { content: \"see \\2192 \" } ul:after { content: attr(class) }", Ending::shown},
        {"the manual's style sheet importing only itself", manual, importSelf, Ending::shown},
        {"the manual's style sheet importing itself before its rules", manual,
         importSelf + manualStyle, Ending::shown},
        {"the manual's style sheet importing itself for two media", manual,
         "@import url(hostile.css) screen, print;\n" + manualStyle, Ending::shown},
        {"the manual's style sheet importing itself twice", manual,
         repeated(importSelf, 2) + manualStyle, Ending::shown},
        {"the manual's style sheet importing itself 1,000 times", manual,
         repeated(importSelf, 1'000) + manualStyle, Ending::shown},
        {"the manual's style sheet in a loop of three imports",
         manual,
         "@import url(loop-b.css);\n" + manualStyle,
         Ending::shown,
         {{"loop-b.css", "@import url(loop-c.css);"}, {"loop-c.css", importSelf}}},
        {"the manual's style sheet importing a chain of 19 more", manual,
         "@import url(chain-1.css);\n" + manualStyle, Ending::shown, chain},
        {"the manual with a selector of 5,000 descendant compounds", manual,
         manualStyle + longSelector("div", " ", 5'000), Ending::tooCostly},
        {"the manual with a selector of 5,000 compounds of children", manual,
         manualStyle + longSelector("div", " > ", 5'000), Ending::tooCostly},
        {"the manual with a selector of 5,000 compounds of siblings", manual,
         manualStyle + longSelector("div", " ~ ", 5'000), Ending::tooCostly},
        {"the manual with a selector of 5,000 compounds of next siblings", manual,
         manualStyle + longSelector("div", "+", 5'000), Ending::tooCostly},
        {"the manual with a selector of 5,000 universal compounds", manual,
         manualStyle + longSelector("*", " ", 5'000), Ending::tooCostly},
        {"the manual with a selector of 10,000 nested :not", manual, nestedNot(10'000),
         Ending::tooCostly},
        {"the manual with a selector just short enough", manual,
         manualStyle + longSelector("div", " > ", 16) + longSelector("div", " ", 32),
         Ending::shown},
        {"the manual with :not nested as deep as may be", manual, nestedNot(16), Ending::shown},
        {"the manual with a list of 400,000 universal selectors", manual,
         manualStyle + repeated("*,", 400'000) + "* { color: blue }", Ending::tooCostly},
        {"the manual with 4,000 selectors sharing 64 KB of declarations", manual,
         manualStyle + repeated("p, ", 3'999) + "p {" + repeated("color: blue; ", 5'000) + "}",
         Ending::tooCostly},
        {"a rule of 10,000 declarations on 2,000 paragraphs", link + repeated("<p>x</p>", 2'000),
         "p {" + repeated("color: red; margin: 1px; ", 5'000) + "}", Ending::tooCostly},
        {"six descendant combinators over 100 nested divisions",
         link + repeated("<div>", 100) + "<p>x</p>", "span div div div div div p { color: blue }",
         Ending::tooCostly},
        {"three sibling combinators over 600 paragraphs", link + repeated("<p>x</p>", 600),
         "span ~ p ~ p ~ p { color: blue }", Ending::tooCostly},
        {"three sibling combinators over 30 paragraphs", link + repeated("<p>x</p>", 30),
         "span ~ p ~ p ~ p { color: blue }", Ending::shown},
        // litehtml reads a rule's selectors again after every "}" before its "{".
        {"100,000 stray braces before one rule", link + "<p>x</p>", repeated("}", 100'000) + "p {}",
         Ending::tooCostly},
        {"a selector of 5,000 compounds in @media after a stray brace", manual,
         manualStyle + "}@media screen { " + longSelector("div", " ", 5'000) + "}",
         Ending::tooCostly},
        {"a selector of 5,000 compounds in an element inside svg's style",
         "<svg><style><g>" + longSelector("div", " ", 5'000) + "</g></style></svg><p>x</p>", "",
         Ending::tooCostly},
        // litehtml throws on a media query it cannot read; the web view gives it the queries a
        // browser reads (MediaQueryListForLitehtml), but where a sheet's rule has its "}" before
        // its "{", the rest of the sheet reaches litehtml as it is written.
        {"a media query no browser reads", link + "<p>x</p>", "@media ( { p { color: red } }",
         Ending::shown},
        {"a media query litehtml cannot read after a stray brace", link + "<p>x</p>",
         "}p{} @media ( { p { color: red } }", Ending::unreadable},
        // litehtml goes round for ever over a comment that nothing closes after one character.
        {"a style sheet ending in an open comment", link + "<p>x</p>", "p/* no end", Ending::shown},
        {"a style element ending in an open comment", "<style>p/* no end</style><p>x</p>", "",
         Ending::shown},
    };
}

} // namespace testsupport
