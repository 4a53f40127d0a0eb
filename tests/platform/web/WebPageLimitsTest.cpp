// The page limits on hostile pages, each made here in its few kilobytes or megabytes: what
// litehtml is given (spans clamped, strays gone, text and attributes as they were) or which
// limit refuses the page.
#include "platform/web/WebPageLimits.h"
#include "tests/support/RepeatedText.h"

#include <gtest/gtest.h>

using platform::web::pageWithinLimits;
using platform::web::WebPageLimits;

using testsupport::repeated;

namespace {

TEST(WebPageLimitsTest, PagesPastALimitAreRefusedSayingWhichOne) {
    WebPageLimits fewElements;
    fewElements.maximumElements = 50;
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
    };
    for (const auto &c : cases) {
        const platform::Outcome<std::string> page = pageWithinLimits(c.page, c.limits);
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
        const platform::Outcome<std::string> page = pageWithinLimits(html, {});
        ASSERT_TRUE(page) << c.span;
        const std::string expected =
            std::string("colspan=\"") + c.read + "\" rowspan=\"" + c.read + "\"";
        EXPECT_NE(page.value().find(expected), std::string::npos) << c.span << ": " << page.value();
    }
}

TEST(WebPageLimitsTest, ThePageIsWrittenOutWithEveryElementClosedAndItsTextIntact) {
    const std::string html = "<!DOCTYPE html><title>A &amp; B</title>"
                             "<style>p > b { color: red }</style>"
                             "<p title='say \"hi\" &amp; go'>1 &lt; 2 &gt; 0 &amp; more"
                             "<br><img src=\"a.png\" alt=x><ul><li>one<li>two</ul>"
                             "<pre>\nkept\n  as is</pre></x></y><!-- gone -->";
    const platform::Outcome<std::string> page = pageWithinLimits(html, {});
    ASSERT_TRUE(page);
    EXPECT_EQ(page.value(),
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
    const platform::Outcome<std::string> page = pageWithinLimits(html, {});
    ASSERT_TRUE(page);
    EXPECT_EQ(page.value().find("</x>"), std::string::npos);
    EXPECT_LT(page.value().size(), 10'000u);
}

} // namespace
