/*
 * Checks litehtml pages drawn two ways, through the shared helpers built and drawsOf, whose
 * boolean flag selects the elements under test (true) or litehtml's own (false). The first test
 * compares the flagged draws, in order, with fixed lists of draw records. The second builds one
 * page with both flags and walks the two trees in step, checking that each element whose dynamic
 * type differs still is of the litehtml class the other tree has for that node. The third requires
 * both flags to give identical draw lists for pages litehtml can read on its own.
 */
#include "platform/web/ColourCheckedElements.h"

#include "platform/web/css/LitehtmlColourReading.h"
#include "tests/support/HostilePages.h"
#include "tests/support/RecordingLitehtmlContainer.h"

#include <litehtml/litehtml.h>

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_script.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

using testsupport::built;
using testsupport::drawsOf;
using testsupport::RecordingLitehtmlContainer;

// Draw records end in four comma-separated components, alpha last: the expected "255,0,0,128" for
// #ff000080 shows the layout, so these constants are opaque colours.
const char *const black = "0,0,0,255";
const char *const blue = "0,0,255,255";
const char *const red = "255,0,0,255";

// A page's text in the colour a browser shows it (Chromium, for those with var()), its
// background and borders drawn as a browser draws them, where litehtml's own elements drew black
// or another colour.
TEST(ColourCheckedElementsTest, ColoursLitehtmlCannotReadDrawAsInABrowser) {
    // One case: a label reported on failure, the page source, and the exact sequence of draw
    // records expected.
    const struct {
        const char *name;
        std::string html;
        // Order matters: EXPECT_EQ on vectors compares element by element, so borders must come
        // before text exactly as listed, four border records for the four sides of a box.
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
        // Comments leave a style attribute as they leave a sheet.
        {"a style attribute's comments",
         "<p style=\"/* a */ color: red /* b */; margin: 0\">Text</p>"
         "<div style=\"border: 2px solid blue /* c */\">Box</div>",
         {std::string("border ") + blue, std::string("border ") + blue,
          std::string("border ") + blue, std::string("border ") + blue,
          std::string("text Text ") + red, std::string("text Box ") + black}},
        // A string holds no comment: the declarations after it stand.
        {"a \"/*\" in a style attribute's string",
         "<div style=\"font-family: 'a/*b'; height: 40px; background-color: red\">Text</div>",
         {std::string("background ") + red, std::string("text Text ") + black}},
        {"a list's markers",
         "<body style=\"color: blue\"><ul style=\"color: var(--x)\"><li>Item</li></ul></body>",
         {std::string("marker ") + blue, std::string("text Item ") + blue}},
    };
    // Each case builds its page afresh through drawsOf, so no state carries from one case to the
    // next.
    for (const auto &c : cases) {
        // Only the flagged drawing is checked here; the unflagged one is not compared, since these
        // pages draw differently with litehtml's own elements.
        EXPECT_EQ(drawsOf(c.html, true), c.draws) << c.name;
    }
}

// Whether the element is of litehtml's class T or of a class derived from it, and not of
// another of litehtml's classes derived from html_tag (litehtml's list item has no header).
template <class T> bool isOfClass(const litehtml::element &element) {
    // One entry per listed litehtml class other than T. An entry holds when the class is T itself
    // or the element is not of it, so a false entry means the element also derives from a sibling
    // class. Example: T is html_tag and the element derives from el_para; the el_para entry is
    // false (not the same type, cast succeeds), so the result is false. el_script, el_style and
    // html_tag have no entry.
    const bool others[] = {
        std::is_same_v<T, litehtml::el_anchor> ||
            !dynamic_cast<const litehtml::el_anchor *>(&element),
        std::is_same_v<T, litehtml::el_base> || !dynamic_cast<const litehtml::el_base *>(&element),
        std::is_same_v<T, litehtml::el_body> || !dynamic_cast<const litehtml::el_body *>(&element),
        std::is_same_v<T, litehtml::el_break> ||
            !dynamic_cast<const litehtml::el_break *>(&element),
        std::is_same_v<T, litehtml::el_div> || !dynamic_cast<const litehtml::el_div *>(&element),
        std::is_same_v<T, litehtml::el_font> || !dynamic_cast<const litehtml::el_font *>(&element),
        std::is_same_v<T, litehtml::el_image> ||
            !dynamic_cast<const litehtml::el_image *>(&element),
        std::is_same_v<T, litehtml::el_link> || !dynamic_cast<const litehtml::el_link *>(&element),
        std::is_same_v<T, litehtml::el_para> || !dynamic_cast<const litehtml::el_para *>(&element),
        std::is_same_v<T, litehtml::el_table> ||
            !dynamic_cast<const litehtml::el_table *>(&element),
        std::is_same_v<T, litehtml::el_td> || !dynamic_cast<const litehtml::el_td *>(&element),
        std::is_same_v<T, litehtml::el_title> ||
            !dynamic_cast<const litehtml::el_title *>(&element),
        std::is_same_v<T, litehtml::el_tr> || !dynamic_cast<const litehtml::el_tr *>(&element),
    };
    // The element must derive from T and from none of the other listed classes, so a subclass of
    // el_div passes for el_div but fails for html_tag.
    return dynamic_cast<const T *>(&element) != nullptr &&
           std::all_of(std::begin(others), std::end(others), [](bool holds) { return holds; });
}

// The classes of litehtml itself, tag for tag: the elements made here only add to them. Each
// tag litehtml makes a class of its own for, and ordinary ones.
TEST(ColourCheckedElementsTest, EachElementIsOfTheClassLitehtmlMakesForItsTag) {
    // Covers tags litehtml gives classes of their own (title, base, link, style, script, br, a,
    // font, img, p, body, div, table, tr, td, th), ordinary tags, and an unknown custom tag.
    const std::string html =
        "<html><head><title>t</title><base href=x><link rel=x><style>p{}</style>"
        "<script>x</script></head><body><p>a<br>b <a href=x>c</a> <font>d</font> <img src=x> "
        "<span>e</span> <em>f</em></p><div><h1>g</h1><ul><li>h</li></ul><x-own>i</x-own></div>"
        "<table><tr><td>j</td><th>k</th></tr></table></body></html>";
    // The same page is parsed once per flag; the flag is the only difference between the two
    // builds here.
    RecordingLitehtmlContainer theirs(false);
    RecordingLitehtmlContainer ours(true);
    const litehtml::document::ptr theirDocument = built(html, theirs);
    const litehtml::document::ptr ourDocument = built(html, ours);
    // Tags whose elements must keep exactly litehtml's class even with the flag set.
    const std::vector<std::string> leftToLitehtml = {"li", "title", "base", "script"};
    // What each of litehtml's classes is checked with.
    const std::map<std::string, bool (*)(const litehtml::element &)> classes = {
        {typeid(litehtml::html_tag).name(), isOfClass<litehtml::html_tag>},
        {typeid(litehtml::el_anchor).name(), isOfClass<litehtml::el_anchor>},
        {typeid(litehtml::el_base).name(), isOfClass<litehtml::el_base>},
        {typeid(litehtml::el_body).name(), isOfClass<litehtml::el_body>},
        {typeid(litehtml::el_break).name(), isOfClass<litehtml::el_break>},
        {typeid(litehtml::el_div).name(), isOfClass<litehtml::el_div>},
        {typeid(litehtml::el_font).name(), isOfClass<litehtml::el_font>},
        {typeid(litehtml::el_image).name(), isOfClass<litehtml::el_image>},
        {typeid(litehtml::el_link).name(), isOfClass<litehtml::el_link>},
        {typeid(litehtml::el_para).name(), isOfClass<litehtml::el_para>},
        {typeid(litehtml::el_script).name(), isOfClass<litehtml::el_script>},
        {typeid(litehtml::el_style).name(), isOfClass<litehtml::el_style>},
        {typeid(litehtml::el_table).name(), isOfClass<litehtml::el_table>},
        {typeid(litehtml::el_td).name(), isOfClass<litehtml::el_td>},
        {typeid(litehtml::el_title).name(), isOfClass<litehtml::el_title>},
        {typeid(litehtml::el_tr).name(), isOfClass<litehtml::el_tr>},
    };
    // Collects every tag met in the unflagged tree, to prove at the end that the walk reached them
    // all.
    std::set<std::string> tags;
    // Depth-first walk with an explicit stack of node pairs taken at the same position in both
    // trees; children are pushed in order and popped in reverse, which does not matter because
    // results go into a set.
    std::vector<std::pair<litehtml::element::ptr, litehtml::element::ptr>> pairs{
        {theirDocument->root(), ourDocument->root()}};
    while (!pairs.empty()) {
        const auto [their, our] = pairs.back();
        pairs.pop_back();
        const litehtml::element &theirElement = *their;
        const litehtml::element &ourElement = *our;
        const std::string tag = theirElement.get_tagName();
        // Comparing dynamic types, not static ones, is what tells a replaced element from one left
        // as litehtml made it.
        const bool madeHere = typeid(ourElement) != typeid(theirElement);
        if (madeHere) {
            // Keyed by typeid name of the unflagged node's class; ASSERT stops the test if a
            // replaced element's litehtml class has no checker, rather than silently skipping it.
            const auto check = classes.find(typeid(theirElement).name());
            ASSERT_NE(check, classes.end()) << tag;
            // The flagged element must derive from that same litehtml class and from none of its
            // siblings.
            EXPECT_TRUE(check->second(ourElement)) << tag;
        }
        // Every element of a tag is made here but those left to litehtml; not the anonymous
        // boxes litehtml makes itself around table cells, nor its text.
        if (!tag.empty() && dynamic_cast<const litehtml::html_tag *>(&theirElement) != nullptr) {
            // Only named html_tag nodes count, leaving out text and the boxes litehtml adds
            // itself.
            tags.insert(tag);
            // A tag's element must be replaced exactly when the tag is absent from leftToLitehtml;
            // a replaced li or a kept p both fail here.
            EXPECT_EQ(madeHere, std::find(leftToLitehtml.begin(), leftToLitehtml.end(), tag) ==
                                    leftToLitehtml.end())
                << tag;
        }
        // Checked before pushing children so that get_child is indexed within range on both trees;
        // ASSERT ends the test at the first mismatch because the later pairs would be misaligned.
        ASSERT_EQ(their->get_children_count(), our->get_children_count()) << tag;
        for (std::size_t child = 0; child < their->get_children_count(); ++child) {
            // get_child takes an int, hence the cast from the size_t loop index.
            pairs.emplace_back(their->get_child(static_cast<int>(child)),
                               our->get_child(static_cast<int>(child)));
        }
    }
    // The page's tags but style and script, whose classes in litehtml are no html_tag.
    const std::set<std::string> pageTags = {"html",  "head",  "title", "base", "link", "body",
                                            "p",     "br",    "a",     "font", "img",  "span",
                                            "em",    "div",   "h1",    "ul",   "li",   "x-own",
                                            "table", "tbody", "tr",    "td",   "th"};
    // tbody is expected although the page writes none, so the built tree must hold one; style and
    // script are absent because their classes fail the html_tag test above.
    EXPECT_EQ(tags, pageTags) << "every tag of the page was compared";
}

// Pages whose colours litehtml reads draw exactly as with litehtml's own elements: the shipped
// manual with its sheet, the tests' page, the elements of litehtml's own classes (a style
// element's media screen's, which litehtml's own applies whatever the attribute says), and
// sheets imported with conditions litehtml reads as no media query at all.
TEST(ColourCheckedElementsTest, PagesOfColoursLitehtmlReadsDrawAsWithItsOwnElements) {
    // The three manual pages share one sheet, served under the name their markup refers to.
    const std::map<std::string, std::string> manualSheet = {
        {"style.css", testsupport::shippedManual("style.css")}};
    const struct {
        const char *name;
        std::string html;
        // External sheets the drawing helper can load for the case, by the name the page imports;
        // empty when the page has none.
        std::map<std::string, std::string> styleSheets;
    } cases[] = {
        {"the manual", testsupport::shippedManual("index.html"), manualSheet},
        {"the manual's modes", testsupport::shippedManual("modes.html"), manualSheet},
        {"the manual's settings", testsupport::shippedManual("settings.html"), manualSheet},
        {"each kind of element",
         "<body bgcolor=#ffeedd text=#112233><style media=screen>p { color: red }</style>"
         "<style>td { background: #eee; border: 1px solid #888 } a { color: #0645ad }</style>"
         "<p>Para<br>graph <a href=x>link</a> <font color=#00ff00>green</font></p>"
         "<div style=\"color: #123456; border-left: 3px solid\">Division</div>"
         "<table bgcolor=#ccddee><tr><td>a</td><th>b</th></tr></table>"
         "<ul><li>one</li><li style=\"color: #ff0000\">two</li></ul><img src=x.png></body>",
         {}},
        // A cascade layer and a supports() condition, which browsers read before the media
        // queries and litehtml among them.
        {"sheets imported into a layer or under a condition",
         "<style>@import url(a.css) layer; @import url(b.css) layer(base) screen;\n"
         "@import url(c.css) supports(display: grid) screen;</style>"
         "<p class=a>A</p><p class=b>B</p><p class=c>C</p><p>Plain</p>",
         {{"a.css", "p.a { color: #ff0000 }"},
          {"b.css", "p.b { color: #00ff00 }"},
          {"c.css", "p.c { color: #0000ff }"}}},
    };
    // The unflagged drawing is the reference, so no expected lists are written out for these
    // pages.
    for (const auto &c : cases) {
        const std::vector<std::string> own = drawsOf(c.html, false, c.styleSheets);
        // Guards against a page that draws almost nothing, which would make the equality below
        // pass without checking colours.
        EXPECT_GT(own.size(), 3u) << c.name;
        // Same sheets, same page, so any difference comes from the elements alone; the whole
        // sequence, order included, must match.
        EXPECT_EQ(drawsOf(c.html, true, c.styleSheets), own) << c.name;
    }
}

} // namespace
