#include "platform/web/ColourCheckedElements.h"

#include "platform/web/LitehtmlColourReading.h"
#include "tests/support/HostilePages.h"
#include "tests/support/RecordingLitehtmlContainer.h"

#include <litehtml/litehtml.h>

#include <gtest/gtest.h>
#include <gumbo.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using platform::web::ColourCheckedElement;
using testsupport::built;
using testsupport::drawsOf;
using testsupport::RecordingLitehtmlContainer;

const char *const black = "0,0,0,255";
const char *const blue = "0,0,255,255";
const char *const red = "255,0,0,255";

// A page's text in the colour a browser shows it (Chromium, for those with var()), its
// background and borders drawn as a browser draws them, where litehtml's own elements drew black
// or another colour.
TEST(ColourCheckedElementsTest, ColoursLitehtmlCannotReadDrawAsInABrowser) {
    const struct {
        const char *name;
        std::string html;
        std::vector<std::string> draws;
    } cases[] = {
        {"var() of custom properties set nowhere: the default page",
         "<style>html { background-color: var(--bg); color: var(--fg) }</style><p>Text</p>",
         {std::string("text Text ") + black}},
        {"var() of a property set nowhere after a colour: the inherited one",
         "<style>body { color: blue } p { color: red; color: var(--x) }</style><p>Text</p>",
         {std::string("text Text ") + blue}},
        {"var() of a property an ancestor sets",
         "<style>:root { --fg: #00ff00 } p { color: var(--fg) }</style><p>Text</p>",
         {"text Text 0,255,0,255"}},
        {"var() of a colour litehtml asks the container about",
         "<style>body { --fg: hsl(120 100% 25%) } p { color: var(--fg) }</style><p>Text</p>",
         {"text Text 0,128,0,255"}},
        {"var() of a length",
         "<style>body { color: blue; --fg: 12px } p { color: var(--fg) }</style><p>Text</p>",
         {std::string("text Text ") + blue}},
        {"var() for a background and a border colour",
         "<body style=\"color: blue\"><div style=\"background-color: var(--bg); border: 2px solid; "
         "border-color: var(--line)\">Text</div></body>",
         {std::string("border ") + blue, std::string("border ") + blue,
          std::string("border ") + blue, std::string("border ") + blue,
          std::string("text Text ") + blue}},
        {"a style element's colour with an alpha",
         "<style>p { color: red; color: #ff000080 }</style><p>Text</p>",
         {"text Text 255,0,0,128"}},
        {"var() of a colour with an alpha",
         "<style>:root { --fg: #ff000080 } p { color: var(--fg) }</style><p>Text</p>",
         {"text Text 255,0,0,128"}},
        {"a style element's misspelt colour",
         "<style>p { color: red; color: blakc }</style><p>Text</p>",
         {std::string("text Text ") + red}},
        {"a style attribute's misspelt colour",
         "<p style=\"color: red; color: blakc\">Text</p>",
         {std::string("text Text ") + red}},
        {"currentcolor",
         "<div style=\"color: #0000ff; border: 2px solid currentColor\">Text</div>",
         {std::string("border ") + blue, std::string("border ") + blue,
          std::string("border ") + blue, std::string("border ") + blue,
          std::string("text Text ") + blue}},
        {"initial and unset",
         "<style>body { color: blue; background-color: red } div { background-color: red } "
         "div.a { background-color: initial } p { color: unset }</style>"
         "<div class=a><p>Text</p></div>",
         {std::string("background ") + red, std::string("text Text ") + blue}},
        {"initial for a border: the element's colour",
         "<div style=\"color: blue; border: 2px solid red; border-color: initial\">Text</div>",
         {std::string("border ") + blue, std::string("border ") + blue,
          std::string("border ") + blue, std::string("border ") + blue,
          std::string("text Text ") + blue}},
        {"a list's markers",
         "<body style=\"color: blue\"><ul style=\"color: var(--x)\"><li>Item</li></ul></body>",
         {std::string("marker ") + blue, std::string("text Item ") + blue}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(drawsOf(c.html, true), c.draws) << c.name;
    }
}

// The classes of litehtml itself, tag for tag: the elements only add to them.
TEST(ColourCheckedElementsTest, EachElementIsOfTheClassLitehtmlMakesForItsTag) {
    std::string html = "<html><head><title>t</title><base href=x><link rel=x><style>p{}</style>"
                       "<script>x</script></head><body><x-own>x</x-own>"
                       "<table><tr><td>a</td><th>b</th></tr></table>";
    // Every tag gumbo knows that may stand in a body by itself.
    const std::vector<std::string> notInABody = {
        "html",   "head",     "body",  "title",    "base",     "link",      "style",
        "script", "frameset", "frame", "template", "noscript", "plaintext", "table",
        "tr",     "td",       "th",    "svg",      "math"};
    for (int tag = 0; tag < GUMBO_TAG_UNKNOWN; ++tag) {
        const std::string name = gumbo_normalized_tagname(static_cast<GumboTag>(tag));
        if (std::find(notInABody.begin(), notInABody.end(), name) == notInABody.end()) {
            html += "<" + name + "></" + name + ">";
        }
    }
    html += "</body></html>";
    RecordingLitehtmlContainer theirs(false);
    RecordingLitehtmlContainer ours(true);
    const litehtml::document::ptr theirDocument = built(html, theirs);
    const litehtml::document::ptr ourDocument = built(html, ours);
    int compared = 0;
    const std::vector<std::string> leftToLitehtml = {"li", "title", "base", "link", "script"};
    std::vector<std::pair<litehtml::element::ptr, litehtml::element::ptr>> pairs{
        {theirDocument->root(), ourDocument->root()}};
    while (!pairs.empty()) {
        const auto [their, our] = pairs.back();
        pairs.pop_back();
        const litehtml::element &theirElement = *their;
        const litehtml::element &ourElement = *our;
        const std::string tag = theirElement.get_tagName();
        const auto *checked = dynamic_cast<const ColourCheckedElement *>(&ourElement);
        EXPECT_EQ(checked != nullptr ? checked->litehtmlClass().name() : typeid(ourElement).name(),
                  std::string(typeid(theirElement).name()))
            << tag;
        // Every element of a tag but those litehtml's own are made for; not the anonymous
        // boxes litehtml makes itself around table cells.
        if (!tag.empty() &&
            std::find(leftToLitehtml.begin(), leftToLitehtml.end(), tag) == leftToLitehtml.end() &&
            dynamic_cast<const litehtml::html_tag *>(&theirElement) != nullptr) {
            EXPECT_NE(checked, nullptr) << tag << " is made here";
        }
        ++compared;
        ASSERT_EQ(their->get_children_count(), our->get_children_count()) << tag;
        for (std::size_t child = 0; child < their->get_children_count(); ++child) {
            pairs.emplace_back(their->get_child(static_cast<int>(child)),
                               our->get_child(static_cast<int>(child)));
        }
    }
    EXPECT_GT(compared, 100);
}

// Pages whose colours litehtml reads draw exactly as with litehtml's own elements: the shipped
// manual with its sheet, the tests' page, and the elements of litehtml's own classes.
TEST(ColourCheckedElementsTest, PagesOfColoursLitehtmlReadsDrawAsWithItsOwnElements) {
    const std::map<std::string, std::string> manualSheet = {
        {"style.css", testsupport::shippedManual("style.css")}};
    const struct {
        const char *name;
        std::string html;
        std::map<std::string, std::string> styleSheets;
    } cases[] = {
        {"the manual", testsupport::shippedManual("index.html"), manualSheet},
        {"the manual's modes", testsupport::shippedManual("modes.html"), manualSheet},
        {"the manual's settings", testsupport::shippedManual("settings.html"), manualSheet},
        {"each kind of element",
         "<body bgcolor=#ffeedd text=#112233><style media=print>p { color: red }</style>"
         "<style>td { background: #eee; border: 1px solid #888 } a { color: #0645ad }</style>"
         "<p>Para<br>graph <a href=x>link</a> <font color=#00ff00>green</font></p>"
         "<div style=\"color: #123456; border-left: 3px solid\">Division</div>"
         "<table bgcolor=#ccddee><tr><td>a</td><th>b</th></tr></table>"
         "<ul><li>one</li><li style=\"color: #ff0000\">two</li></ul><img src=x.png></body>",
         {}},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> own = drawsOf(c.html, false, c.styleSheets);
        EXPECT_GT(own.size(), 3u) << c.name;
        EXPECT_EQ(drawsOf(c.html, true, c.styleSheets), own) << c.name;
    }
}

} // namespace
