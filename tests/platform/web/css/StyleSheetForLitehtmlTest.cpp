#include "platform/web/css/StyleSheetForLitehtml.h"

#include "tests/support/RecordingLitehtmlContainer.h"

#include <litehtml/litehtml.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

namespace {

using platform::web::declarationsForLitehtml;
using platform::web::styleSheetForLitehtml;
using testsupport::rgba;

// Each sheet and what litehtml is given of it: the declarations changed are those whose colour
// litehtml was seen to misread (black, mostly), and nothing else changes; what is given is
// given again as it is.
TEST(StyleSheetForLitehtmlTest, SpellsForTheContainerOrDropsWhatLitehtmlWouldMisread) {
    const struct {
        const char *name;
        const char *sheet;
        const char *filtered;
    } cases[] = {
        // Values litehtml reads, itself or through the container.
        {"hexadecimal and names", "p { color: #f80; background: Red url(a.png) no-repeat }",
         "p { color: #f80; background: Red url(a.png) no-repeat }"},
        {"hsl(), rebeccapurple", "h1 { color: hsl(215 50% 26%); border: 1px solid rebeccapurple }",
         "h1 { color: hsl(215 50% 26%); border: 1px solid rebeccapurple }"},
        // Values it misreads that the container reads are spelt for the container: a form feed
        // (white space) before "#", capitals for "rgb".
        {"eight hexadecimal digits", "p { color: red; color: #ff000080 }",
         "p { color: red; color: \f#ff000080 }"},
        {"rgb() with a slash", "p { color: rgb(255 0 0 / 50%); margin: 0 }",
         "p { color: RGB(255 0 0 / 50%); margin: 0 }"},
        {"a \"#\" in parentheses", "div { background: url(a.png#x) #ff000080 }",
         "div { background: url(a.png#x) \f#ff000080 }"},
        // Values nobody reads go, and the declaration before stays.
        {"hexadecimal digits of no colour", "p { color: red; color: #ggg }", "p { color: red;}"},
        {"a misspelt name", "a { color: blakc; text-decoration: none }",
         "a {; text-decoration: none }"},
        {"color-mix()", "p{color:color-mix(in srgb, red, blue)}", "p{}"},
        {"names in upper case", "P { COLOR: blakc }", "P {}"},
        // What only the element tells stays.
        {"var()", "html { background-color: var(--bg); color: var(--fg) }",
         "html { background-color: var(--bg); color: var(--fg) }"},
        {"keywords", "p { color: currentColor; background-color: inherit; border-color: unset }",
         "p { color: currentColor; background-color: inherit; border-color: unset }"},
        // Shorthands, split as litehtml splits them.
        {"a gradient in background", "div { background: linear-gradient(red, blue); margin: 0 }",
         "div {; margin: 0 }"},
        // Shorthands litehtml parts otherwise than a browser: as the longhands a browser reads
        // in them (LonghandsForLitehtml).
        {"background with a size: litehtml takes \"/\" and cover for colours",
         "div { background: url(a.png) center / cover }",
         "div { background-color: transparent; background-image: url(a.png); "
         "background-repeat: repeat; background-attachment: scroll; "
         "background-position: 50% 50%; background-size: cover; "
         "background-origin: padding-box; background-clip: border-box }"},
        {"background with a size and a colour spelt for the container",
         "div{background:url(a.png) 50% 50%/100px 20px no-repeat #ff000080!important}",
         "div{background-color: \f#ff000080 !important; background-image: url(a.png) !important; "
         "background-repeat: no-repeat !important; background-attachment: scroll !important; "
         "background-position: 50% 50% !important; background-size: 100px 20px !important; "
         "background-origin: padding-box !important; background-clip: border-box !important}"},
        {"a tab in border: litehtml takes \"solid<TAB>red\" for a colour",
         "td { border: 1px solid\tred }",
         "td { border-width: 1px; border-style: solid; border-color: red }"},
        {"background none", "div { background: none }", "div { background: none }"},
        {"border", "td { border: 1px solid #0008; padding: 1px; border: 1px solid blakc }",
         "td { border: 1px solid \f#0008; padding: 1px;}"},
        {"border-color: litehtml parts rgb() at its spaces",
         "td { border-color: rgb(1, 2, 3); border-color: rgb(1,2,3) red }",
         "td { border-top-color: rgb(1, 2, 3); border-right-color: rgb(1, 2, 3); "
         "border-bottom-color: rgb(1, 2, 3); border-left-color: rgb(1, 2, 3); "
         "border-color: rgb(1,2,3) red }"},
        {"border-top: litehtml takes thin for a colour after solid",
         "p { border-top: solid red thin; border-bottom: thin solid red }",
         "p { border-top-width: 1px; border-top-style: solid; border-top-color: red; "
         "border-bottom: thin solid red }"},
        {"border with a colour of spaces", "p { border: 2px rgb(0 0 255)\tdotted }",
         "p { border-width: 2px; border-style: dotted; border-top-color: rgb(0 0 255); "
         "border-right-color: rgb(0 0 255); border-bottom-color: rgb(0 0 255); "
         "border-left-color: rgb(0 0 255) }"},
        // Shorthands a browser drops, or whose picture litehtml cannot draw, go whole.
        {"a border of two colours", "p { border: 1px solid red\tblue; margin: 0 }",
         "p {; margin: 0 }"},
        {"a gradient and a size", "p { background: linear-gradient(red, blue) center / cover }",
         "p {}"},
        {"several layers", "p { background: url(a.png) center / cover, url(b.png) }", "p {}"},
        // !important goes with its declaration.
        {"!important", "p { color: #ff000080 !important; color: blakc !important; color: red }",
         "p { color: \f#ff000080 !important;; color: red }"},
        // Strings, selectors and blocks litehtml does not read stay as they are.
        {"a string with a semicolon", "p { font-family: \"a;b\"; color: blakc }",
         "p { font-family: \"a;b\";}"},
        {"a string that looks like a colour", "p:before { content: \"color: blakc; x\" }",
         "p:before { content: \"color: blakc; x\" }"},
        // A string is no colour; litehtml parts the declarations around it.
        {"a quoted colour", "p { color: 'red'; margin: 0 }", "p {; margin: 0 }"},
        // litehtml counts a "{" among the declarations when it pairs an @media block's braces.
        {"a \"{\" among the declarations", "p { color: blakc; x: { ; color: blakc }",
         "p {; x: { ;}"},
        // litehtml's rule begins at the quoted "{": the declarations it reads there hold a
        // quote and stay, the next rule's go.
        {"a brace in a selector's string", "a[title=\"x{\"] { color: blakc } p { color: blakc }",
         "a[title=\"x{\"] { color: blakc } p {}"},
        {"@media", "@media screen { p { color: blakc } } p { color: red; color: blakc }",
         "@media all { p {} } p { color: red;}"},
        {"@media in upper case, nested", "@MEDIA screen { @media print { p { color: blakc } } }",
         "@MEDIA screen { @media not all { p {} } }"},
        // Media queries as a desktop browser in its light scheme reads them
        // (MediaQueryListForLitehtml),
        // where litehtml reads them otherwise.
        {"@media of a scheme and a width",
         "@media (prefers-color-scheme: dark) { p { color: red } }\n"
         "@media screen and (min-width: 600.5px) { q { color: red } }",
         "@media not all { p { color: red } }\n"
         "@media all and (min-width: 601px) { q { color: red } }"},
        {"@media as litehtml reads it alike",
         "@media all and (max-width: 599px) { p { margin: 0 } }",
         "@media all and (max-width: 599px) { p { margin: 0 } }"},
        {"an at-rule litehtml takes for @media, a browser for none",
         "@mediafoo screen { p { margin: 0 } }", "@media not all { p { margin: 0 } }"},
        {"@import's media",
         "@import url(a.css) print; @import \"b.css\"\t(prefers-color-scheme: light); "
         "@import url(c.css);",
         "@import url(a.css) not all; @import \"b.css\" all; @import url(c.css);"},
        // A layer and a supports() condition before the media queries
        // (ImportConditionsForLitehtml).
        {"@import's layer and condition",
         "@import url(a.css) layer; @import url(b.css) layer(base) screen; "
         "@import url(c.css) supports(display: grid) screen; "
         "@import url(d.css) supports(not (display: grid));",
         "@import url(a.css); @import url(b.css) all; @import url(c.css) all; "
         "@import url(d.css) not all;"},
        // A "}" among media queries, where a sheet is broken, still closes what it closed: its
        // block's "{" here, which the rule before left open.
        {"a \"}\" among @media's queries",
         "@media screen { p { c: x{ } @media (x: 1 2) } h1 { color: red } } } "
         "@media (min-width: 600.5px) { q { color: red } }",
         "@media all { p { c: x{ } @media not all} { color: red } } } "
         "@media (min-width: 600.5px) { q { color: red } }"},
        {"a \"}\" among @media's queries after one that stands",
         "@media screen { p { c: x{ } @media screen, print } h1 { color: red } } } ",
         "@media all { p { c: x{ } @media all, not all} { color: red } } } "},
        {"a \"}\" among @import's media",
         "@media screen { p { c: x{ y{ } @import url(a.css) print } ; "
         "@import url(b.css) screen, x } ; } } @media (min-width: 600.5px) { q { color: red } }",
         "@media all { p { c: x{ y{ } @import url(a.css) not all}; "
         "@import url(b.css) all, not all}; } } @media (min-width: 600.5px) { q { color: red } }"},
        {"other at-rules' blocks",
         "@supports (color: red) { p { color: blakc } } @font-face { color: blakc }",
         "@supports (color: red) { p { color: blakc } } @font-face { color: blakc }"},
        {"@import", "@import url(a.css); p { color: blakc }", "@import url(a.css); p {}"},
        {"a stray \"}\"", "p { color: blakc } } q { color: blakc }", "p {} } q { color: blakc }"},
        {"a rule never closed", "p { color: blakc", "p { color: blakc"},
        {"comments left in", "p { color: blakc } /* a */", "p { color: blakc } /* a */"},
        {"nothing of colour", "p { margin: 0; colour: blakc }", "p { margin: 0; colour: blakc }"},
        // A nested rule's declarations are not the rule's own: litehtml gave them to every
        // element it selects. After its first "}", litehtml reads on as the sheet's rules.
        {"a nested rule",
         ":not(.dark) { margin: 0; pre code { display: block; overflow-x: auto; padding: 1em } "
         "code { padding: 0 } }",
         ":not(.dark) { margin: 0; pre code { display: block;;} code { padding: 0 } }"},
        // The elements read the axes of overflow (OverflowForLitehtml).
        {"overflow's axes", "nav { overflow: HIDDEN; overflow-x: Visible }",
         "nav { overflow-x: hidden; overflow-y: hidden; overflow-x: visible }"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(styleSheetForLitehtml(c.sheet), c.filtered) << c.name;
        EXPECT_EQ(styleSheetForLitehtml(c.filtered), c.filtered) << c.name << ", given again";
    }
}

TEST(StyleSheetForLitehtmlTest, AStyleAttributeIsOneListOfDeclarations) {
    const struct {
        const char *declarations;
        const char *filtered;
    } cases[] = {
        {"color: red; color: #ff000080", "color: red; color: \f#ff000080"},
        {"color: red; color: blakc", "color: red;"},
        {"background: var(--bg); border: 2px solid hsl(0 0% 50%)",
         "background: var(--bg); border: 2px solid hsl(0 0% 50%)"},
        // Braces and quotes mean nothing more in an attribute than in a declaration.
        {"color: blakc }; margin: 0", "; margin: 0"},
        {"font-family: 'a;b'; color: 'red'", "font-family: 'a;b';"},
        {"margin: 0;color: blakc", "margin: 0;"},
        {"overflow: auto; margin: 0", "overflow-x: auto; overflow-y: auto; margin: 0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(declarationsForLitehtml(c.declarations), c.filtered) << c.declarations;
    }
}

// The word of litehtml's list (its "a;b;c" strings) at the index.
std::string wordOf(std::string_view list, int index) {
    for (int at = 0; at < index && list.find(';') != std::string_view::npos; ++at) {
        list.remove_prefix(list.find(';') + 1);
    }
    return std::string(list.substr(0, list.find(';')));
}

std::string lengthRead(const litehtml::css_length &length, const char *keywords) {
    if (length.is_predefined()) {
        return wordOf(keywords, length.predef());
    }
    std::ostringstream text;
    text << length.val()
         << (length.units() == litehtml::css_units_none
                 ? ""
                 : wordOf(css_units_strings, length.units()));
    return text.str();
}

// What litehtml holds of the page's div: its background (each part), and each side's border
// (its width, and the colour drawn where it shows).
std::string litehtmlsReading(const std::string &style) {
    testsupport::RecordingLitehtmlContainer container(true);
    const litehtml::document::ptr document =
        testsupport::built("<style>" + style + "</style><div>Text</div>", container);
    document->render(320);
    const litehtml::position clip(0, 0, 320, 2000);
    document->draw(0, 0, 0, &clip);
    const litehtml::element::ptr division = document->root()->select_one("div");
    std::string read;
    if (const litehtml::background *background = division->get_background(true)) {
        read += "image " + background->m_image + ", colour " + rgba(background->m_color) +
                ", repeat " + wordOf(background_repeat_strings, background->m_repeat) +
                ", position " + lengthRead(background->m_position.x, "") + " " +
                lengthRead(background->m_position.y, "") + ", size " +
                lengthRead(background->m_position.width, background_size_strings) + " " +
                lengthRead(background->m_position.height, background_size_strings) +
                ", attachment " + wordOf(background_attachment_strings, background->m_attachment) +
                ", origin " + wordOf(background_box_strings, background->m_origin) + ", clip " +
                wordOf(background_box_strings, background->m_clip);
    }
    const litehtml::margins borders = division->get_borders();
    read += std::string(read.empty() ? "" : "; ") + "borders " + std::to_string(borders.top) + " " +
            std::to_string(borders.right) + " " + std::to_string(borders.bottom) + " " +
            std::to_string(borders.left);
    for (const std::string &draw : container.draws) {
        if (draw.starts_with("border ")) {
            read += ", " + draw.substr(7);
        }
    }
    return read;
}

// Shorthands litehtml parts otherwise than a browser, given as the filter gives them: what
// litehtml then holds is what a browser reads in them (CSS Backgrounds and Borders 3: the
// longhands a shorthand leaves out take their initial values), the picture, its place and size
// and every other part kept. litehtml holds a size as two lengths (the second auto where one is
// given) and a position in percentages where keywords give it.
TEST(StyleSheetForLitehtmlTest, ShorthandsLitehtmlPartsOtherwiseReachItAsABrowserReadsThem) {
    const struct {
        const char *style;
        const char *read;
    } cases[] = {
        {"div { background: url(bg.png) no-repeat top left / cover }",
         "image bg.png, colour 0,0,0,0, repeat no-repeat, position 0% 0%, size cover auto, "
         "attachment scroll, origin padding-box, clip border-box; borders 0 0 0 0"},
        {"div { background: url(a.png) 50% 50% / 100px 20px no-repeat }",
         "image a.png, colour 0,0,0,0, repeat no-repeat, position 50% 50%, size 100px 20px, "
         "attachment scroll, origin padding-box, clip border-box; borders 0 0 0 0"},
        {"div { background: #ff000080 url(a.png) right 10% bottom repeat no-repeat fixed "
         "content-box border-box }",
         "image a.png, colour 255,0,0,128, repeat repeat-x, position 90% 100%, size auto auto, "
         "attachment fixed, origin content-box, clip border-box; borders 0 0 0 0"},
        {"div { background: url(a.png)\tcenter / 50% auto\tno-repeat }",
         "image a.png, colour 0,0,0,0, repeat no-repeat, position 50% 50%, size 50% auto, "
         "attachment scroll, origin padding-box, clip border-box; borders 0 0 0 0"},
        {"div { border: 1px solid\tred }", "borders 1 1 1 1, 255,0,0,255, 255,0,0,255, "
                                           "255,0,0,255, 255,0,0,255"},
        {"div { border: 2px solid; border-color: rgb(1, 2, 3) }",
         "borders 2 2 2 2, 1,2,3,255, 1,2,3,255, 1,2,3,255, 1,2,3,255"},
        {"div { border: 2px solid; border-color: red rgb(0 0 255) rgb(0, 128, 0) }",
         "borders 2 2 2 2, 255,0,0,255, 0,0,255,255, 0,128,0,255, 0,0,255,255"},
        {"div { border: 3px solid blue; border-top: solid red thin }",
         "borders 1 3 3 3, 255,0,0,255, 0,0,255,255, 0,0,255,255, 0,0,255,255"},
        {"div { border: 4px\tdashed\trgb(0 128 0) !important; border-color: red }",
         "borders 4 4 4 4, 0,128,0,255, 0,128,0,255, 0,128,0,255, 0,128,0,255"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(litehtmlsReading(c.style), c.read) << c.style;
    }
}

} // namespace
