// Pages made to get past the web view's page limits, one of each shape, made here in their few
// kilobytes (each with the style sheet it links, when it links one): tags spelt in text the
// parser decodes, formatting elements reopened in every block, table grids far wider than
// their cells (also of elements that style makes tables), many attributes, misnesting the parser
// deepens, style too much for the elements, words deep in elements, floods of floating
// elements, tables nested in tables' cells. Each either shows within the limits or is refused.
#pragma once

#include "tests/support/RepeatedText.h"

#include <string>
#include <vector>

namespace testsupport {

struct HostilePage {
    const char *name;
    std::string html;
    // The text of hostile.css beside the page; empty when the page links none.
    std::string styleSheet;
    bool shown;
};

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
    return {
        {"20,000 tags spelt in noscript", "<noscript>" + spelt + "</noscript>", "", true},
        {"20,000 tags spelt in a style element of svg", "<svg><style>" + spelt + "</style></svg>",
         "", true},
        {"20,000 tags spelt in a script element of math",
         "<math><script>" + spelt + "</script></math>", "", true},
        {"2,000 formatting elements reopened in 2,000 blocks", formattingThenBlocks(2'000, 2'000),
         "", false},
        {"6,000 formatting elements reopened in 6,000 blocks", formattingThenBlocks(6'000, 6'000),
         "", false},
        {"90 formatting elements reopened in 2,000 blocks", formattingThenBlocks(90, 2'000), "",
         false},
        {"20 columns of 1,000 over 1,000 rows",
         "<table><tr>" + repeated("<td colspan=1000>a", 20) + repeated("<tr><td>b", 1'000) +
             "</table>",
         "", false},
        {"a cell 1,000 rows high beside rows of 100 columns",
         "<table><tr><td rowspan=1000 colspan=200>a" + repeated("<tr><td colspan=100>b", 999) +
             "</table>",
         "", false},
        {"style making 3,000 rows of one cell and a row of 3,000",
         link + "<div class=t>" + repeated("<div class=r><span>x</span></div>", 3'000) +
             "<div class=r>" + repeated("<span></span>", 3'000) + "</div></div>",
         "div.t { display: table } div.r { display: table-row } span { display: table-cell }",
         false},
        {"a table of 250 rows by 1,000 columns",
         "<table><tr><td colspan=1000>a" + repeated("<tr><td>b", 249) + "</table>", "", true},
        {"140,000 attributes on one element", attributes, "", false},
        {"20,000 inline elements ended around blocks", repeated("<b><div>x</b>", 20'000), "",
         false},
        {"20,000 self-closed divisions", repeated("<div/>", 20'000), "", false},
        {"a style sheet of 60,000 rules",
         link + repeated("<div>", 40) + repeated("<span>x</span>", 3'000), manyRules, false},
        {"5,000 rules of 14 parts over 3,000 elements",
         link + repeated("<div>", 40) + repeated("<span>x</span>", 3'000),
         repeated(repeated("div ", 13) + "span { color: red }\n", 5'000), false},
        {"20,000 words in 100 nested spans", repeated("<span>", 100) + repeated("x ", 10'000), "",
         false},
        {"5,000 elements a style sheet floats", link + repeated("<b>x</b>", 5'000),
         "b { float: left }", false},
        {"50 floating elements", link + repeated("<b>x</b>", 50), "b { float: left }", true},
        {"16 nested tables", repeated("<table><tr><td>", 16) + "x", "", false},
        {"tables nested 5 deep, two cells a row", repeated("<table><tr><td>a<td>", 5) + "x", "",
         true},
        {"16 nested divisions a style sheet makes tables", link + repeated("<div>", 16) + "x",
         "div { display: table }", false},
        {"5 nested divisions a style sheet makes tables", link + repeated("<div>", 5) + "x",
         "div { display: table }", true},
    };
}

} // namespace testsupport
