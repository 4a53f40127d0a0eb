// The page limits on hostile pages, each made here in its few kilobytes or megabytes: what
// litehtml is given (spans clamped, strays gone, text and attributes as they were, entities
// still text) or which limit refuses the page.
#include "platform/web/WebPageLimits.h"

#include "platform/web/StyleSheetScan.h"
#include "tests/support/RepeatedText.h"

#include <gtest/gtest.h>

using platform::web::CheckedPage;
using platform::web::pageWithinLimits;
using platform::web::StyleSheetCost;
using platform::web::styleSheetWithinLimits;
using platform::web::WebPageLimits;

using testsupport::repeated;

namespace {

// Formatting elements with attributes of their own (the parser reopens at most three alike),
// left open, then the blocks each of them is reopened in.
std::string formattingThenBlocks(int formatting, int blocks) {
    std::string page = "<div>";
    for (int index = 0; index < formatting; ++index) {
        page += "<b id=" + std::to_string(index) + ">";
    }
    return page + "</div>" + repeated("<p>x</p>", blocks);
}

// Rows of one cell and a row of as many cells, in divisions, after the style given.
std::string cssTable(const std::string &style, int rows) {
    return style + "<div class=t>" + repeated("<div class=r><span>x</span></div>", rows) +
           "<div class=r>" + repeated("<span></span>", rows) + "</div></div>";
}

// The content in tables nested that deep, each in the one cell of the one before (after what
// is between), closed again.
std::string nestedTables(int levels, const std::string &content = "x",
                         const std::string &between = "") {
    return repeated("<table><tr><td>" + between, levels) + content + repeated("</table>", levels);
}

// An element with that many attributes, each of its own name.
std::string attributes(int count) {
    std::string page = "<p";
    for (int index = 0; index < count; ++index) {
        page += " a" + std::to_string(index);
    }
    return page + ">x</p>";
}

// A style element giving the elements of the selector the content (a quoted text).
std::string generatedBy(const std::string &selector, const std::string &text) {
    return "<style>" + selector + " { content: \"" + text + "\" }</style>";
}

// A style element with that many rules of that selector.
std::string styleRules(int count, const std::string &selector) {
    return "<style>" + repeated(selector + " { color: red }\n", count) + "</style>";
}

TEST(WebPageLimitsTest, PagesPastALimitAreRefusedSayingWhichOne) {
    WebPageLimits fewElements;
    fewElements.maximumElements = 50;
    // Without a time budget, the other limits show.
    WebPageLimits slowParse;
    slowParse.maximumParseSeconds = 1e6;
    slowParse.maximumLayoutWork = UINT64_MAX;
    WebPageLimits smallParse = slowParse;
    smallParse.maximumParseBytes = 1 << 20;
    WebPageLimits quickParse;
    quickParse.maximumParseSeconds = 0;
    WebPageLimits smallStyle;
    smallStyle.maximumStyleSheetBytes = 1000;
    const std::string wideRow = "<tr>" + repeated("<td colspan=1000>a", 20);
    const struct {
        const char *name;
        std::string page;
        WebPageLimits limits;
        const char *why; // empty: the page passes
    } cases[] = {
        {"20,000 nested tables", repeated("<table><tr><td>", 20'000), {}, "nest deeper than 512"},
        {"50,000 nested lists", repeated("<ul><li>", 50'000), {}, "nest deeper than 512"},
        {"16,000 nested divisions", repeated("<div>", 16'000), {}, "nest deeper than 512"},
        // Within the estimate, past the exact depth.
        {"600 nested divisions", repeated("<div>", 600), {}, "nest deeper than 512"},
        {"500 nested divisions", repeated("<div>", 500), {}, ""},
        // End tags that may be left out do not nest.
        {"5,000 list items left open", "<ul>" + repeated("<li>item", 5'000), {}, ""},
        {"5,000 paragraphs left open", repeated("<p>text", 5'000), {}, ""},
        {"rows and cells left open", "<table>" + repeated("<tr><td>a<td>b", 2'000), {}, ""},
        {"a page above 1 MiB", std::string((1 << 20) + 1, 'a'), {}, "larger than 1048576 bytes"},
        {"51 elements", repeated("<span></span>", 48), fewElements,
         "more than 50 elements and words"},
        // The three the parser adds (html, head, body) count as well.
        {"50 elements", repeated("<span></span>", 47), fewElements, ""},
        // Each word and each space between words.
        {"48 elements and words", "<p>" + repeated("a ", 22) + "</p>", fewElements, ""},
        {"52 elements and words", "<p>" + repeated("a ", 24) + "</p>", fewElements,
         "more than 50 elements and words"},
        // The parser reopens inline elements around every block inside them.
        {"20,000 inline elements ended around blocks",
         repeated("<b><div>x</b>", 20'000),
         {},
         "nest deeper than 512"},
        {"20,000 self-closed divisions", repeated("<div/>", 20'000), {}, "nest deeper than 512"},
        {"divisions in noscript",
         "<noscript>" + repeated("<div>", 20'000),
         {},
         "nest deeper than 512"},
        {"elements in a style element of svg",
         "<svg><style>" + repeated("<g>", 20'000),
         {},
         "nest deeper than 512"},
        {"200 distinct formatting elements left open",
         formattingThenBlocks(200, 2'000),
         {},
         "more than 100 formatting elements open"},
        {"formatting elements reopened in 2,000 blocks", formattingThenBlocks(90, 2'000), slowParse,
         "more than 50000 elements and words"},
        {"formatting elements reopened past the parse budget", formattingThenBlocks(90, 2'000),
         smallParse, "needs more than 1 MiB"},
        {"a parse past its time", repeated("<p>x</p>", 2'000), quickParse, "longer than"},
        {"three alike reopened, 2,000 times",
         repeated("<b>", 200) + repeated("<p>x</p>", 2'000),
         {},
         ""},
        {"formatting elements in cells end with the cell",
         "<table>" + repeated("<tr><td><b id=1><i id=2>x", 500) + "</table>",
         {},
         ""},
        {"300 attributes", attributes(300), {}, "more than 256 attributes"},
        {"140,000 attributes", attributes(140'000), {}, "more than 256 attributes"},
        {"256 attributes", attributes(256), {}, ""},
        {"20 columns of 1,000 over 1,000 rows",
         "<table>" + wideRow + repeated("<tr><td>b", 1'000) + "</table>",
         {},
         "more than 250000 cells"},
        {"1,000 single cells and a row of 1,000",
         "<table>" + repeated("<tr><td>b", 1'000) + "<tr>" + repeated("<td>", 1'000) + "</table>",
         {},
         "more than 250000 cells"},
        // 200 columns reach down into every row from the first, beside each row's own 100.
        {"a cell 1,000 rows high beside rows of 100 columns",
         "<table><tr><td rowspan=1000 colspan=200>a" + repeated("<tr><td colspan=100>b", 999) +
             "</table>",
         {},
         "more than 250000 cells"},
        {"10 tables of 40,000 cells",
         repeated("<table><tr><td colspan=200>a" + repeated("<tr><td>b", 199) + "</table>", 10),
         {},
         "more than 250000 cells"},
        // Every table (with its row group, row and cell) counts three times what is in it.
        {"a word in 11 nested tables", nestedTables(11), {}, "inside too many nested tables"},
        {"a word in 10 nested tables", nestedTables(10), {}, ""},
        // A table anywhere inside a cell counts.
        {"a word in 11 tables nested through divisions and lists",
         nestedTables(11, "x", "<div><ul><li>"),
         {},
         "inside too many nested tables"},
        // Tables one after another do not nest.
        {"a word in 10 nested tables, twice over", repeated(nestedTables(10), 2), {}, ""},
        {"10,000 words in 5 nested tables",
         nestedTables(5, repeated("w ", 10'000)),
         {},
         "inside too many nested tables"},
        {"10,000 words in 3 nested tables", nestedTables(3, repeated("w ", 10'000)), {}, ""},
        {"style making 3,000 rows of one cell and a row of 3,000",
         cssTable("<style>div.r { display: table-row }</style>", 3'000),
         {},
         "more than 250000 cells"},
        {"the same in style attributes",
         cssTable("<b style=\"display:table\"></b>", 3'000),
         {},
         "more than 250000 cells"},
        {"the same with no style making tables", cssTable("", 3'000), {}, ""},
        {"style making 200 rows of one cell and a row of 200",
         cssTable("<style>div.r { display: table-row }</style>", 200),
         {},
         ""},
        {"a table of 250 rows by 1,000 columns",
         "<table><tr><td colspan=1000>a" + repeated("<tr><td>b", 249) + "</table>",
         {},
         ""},
        {"20,000 words in 100 nested spans",
         repeated("<span>", 100) + repeated("x ", 10'000),
         {},
         "its words lie too deep"},
        {"20,000 words in 20 nested spans",
         repeated("<span>", 20) + repeated("x ", 10'000),
         {},
         ""},
        {"10,001 style rules", styleRules(10'001, "p"), {}, "more than 10000 rules"},
        {"10,000 style rules", styleRules(10'000, "p"), {}, ""},
        {"a style sheet above its size", styleRules(100, "p"), smallStyle,
         "larger than 1000 bytes"},
        {"a style sheet in svg",
         "<svg><style>" + repeated("p{}", 10'001) + "</style></svg>",
         {},
         "more than 10000 rules"},
        // Each element matched against 5,000 selectors of three parts.
        {"style too much for 2,000 elements",
         repeated("<span></span>", 2'000) + styleRules(5'000, "div p span"),
         {},
         "matching its style to its elements takes too long"},
        {"the same style for 1,000 elements",
         repeated("<span></span>", 1'000) + styleRules(5'000, "div p span"),
         {},
         ""},
        // litehtml goes back over the ancestors and siblings when a compound further left fails.
        {"six descendant combinators over 100 nested divisions",
         styleRules(1, "span div div div div div p") + repeated("<div>", 100) + "<p></p>",
         {},
         "matching its style to its elements takes too long"},
        {"the same over 10 nested divisions",
         styleRules(1, "span div div div div div p") + repeated("<div>", 10) + "<p></p>",
         {},
         ""},
        {"three sibling combinators over 300 paragraphs",
         styleRules(1, "span ~ p ~ p ~ p") + repeated("<p></p>", 300),
         {},
         "matching its style to its elements takes too long"},
        {"the same over 30 paragraphs",
         styleRules(1, "span ~ p ~ p ~ p") + repeated("<p></p>", 30),
         {},
         ""},
        // What litehtml spends on reading the style, however few the elements.
        {"a selector of 17 compounds and 16 combinators",
         styleRules(1, repeated("div > ", 16) + "p"),
         {},
         "a selector of its style has more than 32 compound selectors and combinators"},
        {"a selector of 16 compounds and 15 combinators",
         styleRules(1, repeated("div > ", 15) + "p"),
         {},
         ""},
        {"a selector of 17 functional pseudo-classes",
         styleRules(1, "p" + repeated(":not(a)", 17)),
         {},
         "a selector of its style has more than 16 functional pseudo-classes"},
        {"a selector of 16 nested :not",
         styleRules(1, "p" + repeated(":not(", 16) + "a" + repeated(")", 16)),
         {},
         ""},
        {"25,001 selectors of three parts",
         styleRules(1, repeated("div > p, ", 25'000) + "p"),
         {},
         "its style sheets' selectors have more than 50000 parts"},
        {"the same in two style elements",
         styleRules(1, repeated("div > p, ", 12'500) + "p") +
             styleRules(1, repeated("div > p, ", 12'500) + "p"),
         {},
         "its style sheets' selectors have more than 50000 parts"},
        {"1,000 selectors sharing 9 KB of declarations",
         "<style>" + repeated("p, ", 999) + "p {" + repeated("color: red; ", 750) + "}</style>",
         {},
         "reading its style sheets takes more than 8388608 bytes"},
        {"a rule of 9 KB of declarations on 1,000 paragraphs",
         "<style>p {" + repeated("color: red; ", 750) + "}</style>" + repeated("<p></p>", 1'000),
         {},
         "its style gives its elements more than 8000000 bytes of declarations"},
        {"the same on 1,000 paragraphs inside no division",
         "<style>div p {" + repeated("color: red; ", 750) + "}</style>" +
             repeated("<p></p>", 1'000),
         {},
         ""},
        // The text of :before and :after counts for every element the rule may apply to.
        {"a :before of 20,000 letters on 60 elements",
         generatedBy("i:before", repeated("q", 20'000)) + repeated("<i></i>", 60),
         {},
         "its style makes more than 1048576 bytes of text"},
        {"the same on 50 elements",
         generatedBy("i:before", repeated("q", 20'000)) + repeated("<i></i>", 50),
         {},
         ""},
        // 13 elements and 9 times 5 words and spaces.
        {"the words of an :after in @media count with the page's",
         "<style>@media screen { b::after { content: 'a b c' } }</style>" + repeated("<b></b>", 9),
         fewElements, "more than 50 elements and words"},
        {"a :before of elements of a class only one has",
         generatedBy("i.x:before", repeated("q", 20'000)) + repeated("<i></i>", 1'000) +
             "<i class=\"y x\"></i>",
         {},
         ""},
        {"the same when 100 have it",
         generatedBy("i.x:before", repeated("q", 20'000)) + repeated("<i class=x></i>", 100),
         {},
         "bytes of text"},
        {"a :before of another selector, on 100",
         generatedBy("p, b > i:after", repeated("q", 20'000)) + repeated("<i></i>", 100),
         {},
         "bytes of text"},
        {"an :after copying a long attribute, on 21 elements",
         generatedBy("p:after", "\" attr(title) \"") + "<p title=\"" + repeated("q", 100'000) +
             "\"></p>" + repeated("<p></p>", 20),
         {},
         "more than 50000 elements and words"},
    };
    for (const auto &c : cases) {
        // The parse's time budget only where a case sets it: under the sanitizers on a busy
        // machine a big page's parse may take longer than the default.
        WebPageLimits limits = c.limits;
        if (limits.maximumParseSeconds > 0) {
            limits.maximumParseSeconds = 600;
        }
        const platform::Outcome<CheckedPage> page = pageWithinLimits(c.page, limits);
        if (std::string_view(c.why).empty()) {
            EXPECT_TRUE(page) << c.name << ": " << (page ? "" : page.error());
        } else {
            ASSERT_FALSE(page) << c.name;
            EXPECT_NE(page.error().find(c.why), std::string::npos)
                << c.name << ": " << page.error();
        }
    }
}

TEST(WebPageLimitsTest, SpansAreHeldBetweenOneAndTheLimit) {
    const struct {
        const char *span;
        const char *read;
    } cases[] = {
        {"2147483647", "1000"},
        {"99999999999999999999999", "1000"},
        {"1001", "1000"},
        {"1000", "1000"},
        {" 12 columns", "12"},
        {"0", "1"},
        {"-5", "1"},
        {"-99999999999999999999999", "1"},
        {"+3", "3"},
    };
    for (const auto &c : cases) {
        const std::string html = std::string("<table><tr><td colspan=\"") + c.span +
                                 "\" rowspan=\"" + c.span + "\">x</td></tr></table>";
        const platform::Outcome<CheckedPage> page = pageWithinLimits(html, {});
        ASSERT_TRUE(page) << c.span;
        const std::string expected =
            std::string("colspan=\"") + c.read + "\" rowspan=\"" + c.read + "\"";
        EXPECT_NE(page.value().html.find(expected), std::string::npos)
            << c.span << ": " << page.value().html;
    }
}

TEST(WebPageLimitsTest, ThePageIsWrittenOutWithEveryElementClosedAndItsTextIntact) {
    const std::string html = "<!DOCTYPE html><title>A &amp; B</title>"
                             "<style>p > b { color: red }</style>"
                             "<p title='say \"hi\" &amp; go'>1 &lt; 2 &gt; 0 &amp; more"
                             "<br><img src=\"a.png\" alt=x><ul><li>one<li>two</ul>"
                             "<pre>\nkept\n  as is</pre></x></y><!-- gone -->";
    const platform::Outcome<CheckedPage> page = pageWithinLimits(html, {});
    ASSERT_TRUE(page);
    EXPECT_EQ(page.value().html,
              "<!DOCTYPE html>\n<html><head><title>A &amp; B</title>"
              "<style>p > b { color: red }</style></head>"
              "<body><p title=\"say &quot;hi&quot; &amp; go\">1 &lt; 2 &gt; 0 &amp; more"
              "<br><img src=\"a.png\" alt=\"x\"></p><ul><li>one</li><li>two</li></ul>"
              "<pre>\nkept\n  as is</pre></body></html>");
}

TEST(WebPageLimitsTest, StrayEndTagsDeepDownAreDroppedNotCarriedToLitehtml) {
    // Each of these would be an error of litehtml's parse, which records a copy of its 500
    // open elements with every error: about a gigabyte for a page of a megabyte.
    const std::string html = repeated("<div>", 500) + repeated("</x>", 200'000);
    WebPageLimits untimed;
    untimed.maximumParseSeconds = 600;
    const platform::Outcome<CheckedPage> page = pageWithinLimits(html, untimed);
    ASSERT_TRUE(page);
    EXPECT_EQ(page.value().html.find("</x>"), std::string::npos);
    EXPECT_LT(page.value().html.size(), 10'000u);
}

// Text the parser decodes entities in goes out escaped, so that litehtml reads it as the same
// text: never as the tags it spells. Only where the parser reads text undecoded does it go out
// as it stands.
TEST(WebPageLimitsTest, TextStaysTextWhereverTheParserDecodedIt) {
    const std::string tags = repeated("&lt;b&gt;", 20'000);
    const struct {
        const char *name;
        std::string page;
        const char *written; // how the first "<b>" of the text goes out
    } cases[] = {
        {"noscript", "<noscript>" + tags + "</noscript>", "&lt;b&gt;"},
        {"noscript in the head", "<head><noscript>" + tags + "</noscript></head>", "&lt;b&gt;"},
        {"style in svg", "<svg><style>" + tags + "</style></svg>", "&lt;b&gt;"},
        {"script in math", "<math><script>" + tags + "</script></math>", "&lt;b&gt;"},
        {"title", "<title>" + tags + "</title>", "&lt;b&gt;"},
        {"textarea", "<textarea>" + tags + "</textarea>", "&lt;b&gt;"},
        {"style", "<style>" + tags + "</style>", "&lt;b&gt;"},
        {"script", "<script>" + tags + "</script>", "&lt;b&gt;"},
        {"xmp", "<xmp><b></xmp>", "<xmp><b></xmp>"},
        {"noembed", "<noembed><b>&lt;b&gt;</noembed>", "<noembed><b>&lt;b&gt;</noembed>"},
    };
    for (const auto &c : cases) {
        const platform::Outcome<CheckedPage> page = pageWithinLimits(c.page, {});
        ASSERT_TRUE(page) << c.name << ": " << page.error();
        EXPECT_NE(page.value().html.find(c.written), std::string::npos) << c.name;
        EXPECT_LT(page.value().elements, 20u) << c.name << ": no tag comes out of the text";
    }
}

TEST(WebPageLimitsTest, StyleSheetsCountTheirSelectorsPartsAndTellTablesOfAnyElements) {
    // Parts: compound selectors and combinators one each, each byte within a functional
    // pseudo-class's parentheses five, the square of their number. Bytes read: the sheet's, the
    // declarations again for each selector of their list, an import's cost.
    const struct {
        const char *css;
        std::uint64_t parts;
        std::uint64_t bytesRead;
        bool makesTables;
    } cases[] = {
        {"p { color: red }", 1, 16 + 12, false},
        {"div p > span.a, ul li ~ b + i { margin: 0; padding: 0 }", 10, 55 + 2 * 23, false},
        {"/* a { } b { } */ p { content: \"{ x y z }\" }", 1, 44 + 19, false},
        // litehtml reads an @media block once more, as a sheet of its own.
        {"@media screen { p a { color: red } }", 2, 36 + 20 + 12, false},
        {"", 0, 0, false},
        {"table td { display: block }", 2, 27 + 16, false},
        {"div { DISPLAY : Table-Cell }", 1, 28 + 22, true},
        {"span{display:inline-table}", 1, 26 + 20, true},
        {"p:not(:not(a)) {}", 1 + 5 * 8 + 2 * 2, 17, false},
        {"@import url(a.css) screen;", 0, 26 + platform::web::importCostBytes, false},
    };
    for (const auto &c : cases) {
        const platform::Outcome<StyleSheetCost> cost = styleSheetWithinLimits(c.css, {});
        ASSERT_TRUE(cost) << c.css;
        EXPECT_EQ(cost.value().selectorParts, c.parts) << c.css;
        EXPECT_EQ(cost.value().bytesRead, c.bytesRead) << c.css;
        EXPECT_EQ(cost.value().makesTables, c.makesTables) << c.css;
    }
}

} // namespace
