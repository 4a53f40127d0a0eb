#include "platform/web/ColourDeclarationFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::web::declarationsWithReadableColours;
using platform::web::withReadableColours;

// Each sheet and what litehtml is given of it: the declarations changed are those whose colour
// litehtml was seen to misread (black, mostly), and nothing else changes.
TEST(ColourDeclarationFilterTest, SpellsForTheContainerOrDropsWhatLitehtmlWouldMisread) {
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
        {"background with a size: litehtml takes \"/\" and cover for colours",
         "div { background: url(a.png) center / cover }", "div {}"},
        {"background none", "div { background: none }", "div { background: none }"},
        {"border", "td { border: 1px solid #0008; padding: 1px; border: 1px solid blakc }",
         "td { border: 1px solid \f#0008; padding: 1px;}"},
        {"border-color: litehtml parts rgb() at its spaces",
         "td { border-color: rgb(1, 2, 3); border-color: rgb(1,2,3) red }",
         "td {; border-color: rgb(1,2,3) red }"},
        {"border-top: litehtml takes thin for a colour after solid",
         "p { border-top: solid red thin; border-bottom: thin solid red }",
         "p {; border-bottom: thin solid red }"},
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
        // Media queries as a desktop browser in its light scheme reads them (MediaQueryList),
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
        {"other at-rules' blocks",
         "@supports (color: red) { p { color: blakc } } @font-face { color: blakc }",
         "@supports (color: red) { p { color: blakc } } @font-face { color: blakc }"},
        {"@import", "@import url(a.css); p { color: blakc }", "@import url(a.css); p {}"},
        {"a stray \"}\"", "p { color: blakc } } q { color: blakc }", "p {} } q { color: blakc }"},
        {"a rule never closed", "p { color: blakc", "p { color: blakc"},
        {"comments left in", "p { color: blakc } /* a */", "p { color: blakc } /* a */"},
        {"nothing of colour", "p { margin: 0; colour: blakc }", "p { margin: 0; colour: blakc }"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(withReadableColours(c.sheet), c.filtered) << c.name;
    }
}

TEST(ColourDeclarationFilterTest, AStyleAttributeIsOneListOfDeclarations) {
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
    };
    for (const auto &c : cases) {
        EXPECT_EQ(declarationsWithReadableColours(c.declarations), c.filtered) << c.declarations;
    }
}

} // namespace
