#include "platform/web/WebDocumentContainer.h"

#include <litehtml/litehtml.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::web::WebDocumentContainer;

const std::string pageUrl = "file:///manual/index.html";

// A page built as the web view builds one, for a view of 800 x 600 points, with the style sheet
// dark.css ("p { color: red }") beside it.
class WebDocumentContainerTest : public ::testing::Test {
protected:
    WebDocumentContainerTest() {
        container.setPageUrl(pageUrl);
        container.setStyleSheet(container.resolve("dark.css"), "p { color: red }");
        container.setClientSize(800, 600);
        container.beginBuild(16);
    }

    litehtml::document::ptr built(const std::string &html) {
        return litehtml::document::createFromString(html.c_str(), &container,
                                                    &WebDocumentContainer::sharedContext());
    }

    // The colour of the page's paragraph, as litehtml holds it.
    static std::string paragraphColour(litehtml::document &document) {
        const litehtml::element::ptr paragraph = document.root()->select_one("p");
        return paragraph ? paragraph->get_style_property("color", true, "none") : "no paragraph";
    }

    WebDocumentContainer container{{}};
};

// Every way a page states media queries, each with the dark scheme's red, which a desktop
// browser in its light scheme leaves out and litehtml applied; and the light scheme's, which
// both apply.
TEST_F(WebDocumentContainerTest, ThePagesMediaQueriesAreReadAsByADesktopBrowserInItsLightScheme) {
    const std::string blue = "<style>p { color: blue }</style>";
    const struct {
        const char *name;
        std::string html;
        const char *colour;
    } cases[] = {
        {"an @media block",
         blue + "<style>@media (prefers-color-scheme: dark) { p { color: red } }</style>", "blue"},
        {"a style element's media attribute",
         blue + "<style media=\"(prefers-color-scheme: dark)\">p { color: red }</style>", "blue"},
        {"a link's media attribute",
         blue + "<link rel=stylesheet href=dark.css media=\"screen and (prefers-color-scheme: "
                "dark)\">",
         "blue"},
        {"an @import's media queries",
         blue + "<style>@import url(dark.css) (prefers-color-scheme: dark);</style>", "blue"},
        {"a printer's type and a width",
         blue + "<style>@media print and (min-width: 1px) { p { color: red } }</style>", "blue"},
        {"the light scheme's @media block",
         blue + "<style>@media (prefers-color-scheme: light) { p { color: red } }</style>", "red"},
        {"the light scheme's link",
         blue + "<link rel=stylesheet href=dark.css media=\"(prefers-color-scheme: light)\">",
         "red"},
    };
    for (const auto &c : cases) {
        const litehtml::document::ptr document = built(c.html + "<p>Text</p>");
        EXPECT_EQ(paragraphColour(*document), c.colour) << c.name;
    }
}

// litehtml tests the page's media queries of the view's size again when the size changes, both
// ways, before the next layout.
TEST_F(WebDocumentContainerTest, ANewViewSizeTestsThePagesMediaQueriesAgain) {
    const litehtml::document::ptr document =
        built("<style>p { color: blue } @media (max-width: 600px) { p { color: red } }</style>"
              "<p>Text</p>");
    document->render(800);
    EXPECT_EQ(paragraphColour(*document), "blue");
    container.setClientSize(600, 600);
    document->render(600);
    EXPECT_EQ(paragraphColour(*document), "red");
    container.setClientSize(601, 600);
    document->render(601);
    EXPECT_EQ(paragraphColour(*document), "blue");
}

} // namespace
