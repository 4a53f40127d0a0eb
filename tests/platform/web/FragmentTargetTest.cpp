// The element a link's fragment names, as a browser finds it whatever the id holds, and where
// that element lies in the laid-out page.
#include "platform/web/FragmentTarget.h"

#include "tests/support/RecordingLitehtmlContainer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::web::fragmentOf;
using platform::web::fragmentTarget;
using platform::web::topInPage;

namespace {

// Each element says in its title which it is.
const char *const namedPlaces = R"page(<body>
<div id="os.error" title="dots"></div>
<div id="equals(java.lang.Object)" title="brackets"></div>
<div id="ix01:s02.3" title="colons"></div>
<div id="[x]>y+z~*,'" title="a selector's signs"></div>
<div id="a b" title="a space"></div>
<div id="say &quot;it's&quot;" title="quotes"></div>
<div id="équipe" title="beyond ASCII"></div>
<div id="Case" title="upper case"></div>
<div id="case" title="lower case"></div>
<div id="50%" title="a percent sign"></div>
<div id="a%20b" title="an encoding as written"></div>
<div id="twice" title="the first"></div><div id="twice" title="the second"></div>
<p>Text <a name="Overview" title="an anchor's name"></a></p>
<a name="both" title="the name"></a><p id="both" title="the id"></p>
<span name="spanned" title="a span's name"></span>
</body>)page";

TEST(FragmentTargetTest, AFragmentNamesTheFirstElementOfThatIdElseOfThatAnchorName) {
    testsupport::RecordingLitehtmlContainer container(true);
    const litehtml::document::ptr document = testsupport::built(namedPlaces, container);
    const struct {
        const char *fragment;
        // The title of the element named; none when none is.
        const char *named;
    } cases[] = {
        {"os.error", "dots"},
        {"os%2Eerror", "dots"},
        {"equals(java.lang.Object)", "brackets"},
        {"equals%28java.lang.Object%29", "brackets"},
        {"ix01:s02.3", "colons"},
        {"[x]>y+z~*,'", "a selector's signs"},
        {"say \"it's\"", "quotes"},
        {"say%20%22it's%22", "quotes"},
        {"a b", "a space"},
        // The fragment as written is tried before its decoding.
        {"a%20b", "an encoding as written"},
        {"équipe", "beyond ASCII"},
        {"%C3%A9quipe", "beyond ASCII"},
        {"%c3%a9quipe", "beyond ASCII"},
        // é in Latin-1: a byte that is not UTF-8 names nothing.
        {"%E9quipe", nullptr},
        {"Case", "upper case"},
        {"case", "lower case"},
        {"CASE", nullptr},
        {"50%", "a percent sign"},
        {"50%25", "a percent sign"},
        {"twice", "the first"},
        {"Overview", "an anchor's name"},
        // An id anywhere before a name.
        {"both", "the id"},
        // Only anchors are named by their name.
        {"spanned", nullptr},
        {"", nullptr},
        {"top", nullptr},
        {"missing", nullptr},
        {"%", nullptr},
        {"%zz", nullptr},
    };
    for (const auto &c : cases) {
        const litehtml::element::ptr found = fragmentTarget(document->root(), c.fragment);
        const char *title = found ? found->get_attr("title") : nullptr;
        EXPECT_EQ(title ? std::string(title) : "none", c.named ? c.named : "none")
            << '#' << c.fragment;
    }
}

TEST(FragmentTargetTest, TheFragmentIsWhatFollowsTheFirstHash) {
    const struct {
        const char *url;
        std::optional<std::string> fragment;
    } cases[] = {
        {"file:/m/index.html#os.error", "os.error"},
        {"http://h/a?q=1#a b#c", "a b#c"},
        {"file:/m/index.html#", ""},
        {"file:/m/index.html", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fragmentOf(c.url), c.fragment) << c.url;
    }
}

// Lines 16 points high in the recording container's face; no margins but those given.
const char *const laidOutPlaces = R"page(<body style="margin:0">
<p style="margin:0">First line</p>
<p style="margin:0">Second <span id="inline">line</span></p>
<div id="boxed" style="margin-top:10px;border-top:3px solid;padding-top:5px">Boxed</div>
<a name="empty"></a>
<div id="after" style="height:20px"></div>
<div id="hidden" style="display:none">Hidden</div>
<p id="shown" style="margin:0">Shown</p>
<p style="margin:0">Two<br><b id="second">lines</b></p>
<div id="end"></div>
<a name="last"></a>
</body>)page";

TEST(FragmentTargetTest, APlaceIsTheTopOfItsBoxOrOfWhatItHoldsOrOfWhatFollowsIt) {
    testsupport::RecordingLitehtmlContainer container(true);
    const litehtml::document::ptr document = testsupport::built(laidOutPlaces, container);
    document->render(320);
    const struct {
        const char *fragment;
        std::optional<int> top;
    } cases[] = {
        {"inline", 16},
        // Above the border, below the margin.
        {"boxed", 42},
        // An empty anchor lies where what follows it begins.
        {"empty", 66},
        {"after", 66},
        {"hidden", 86},
        {"shown", 86},
        {"second", 118},
        {"end", 134},
        // Nothing follows it: the caller takes the page's end.
        {"last", std::nullopt},
    };
    for (const auto &c : cases) {
        const litehtml::element::ptr found = fragmentTarget(document->root(), c.fragment);
        ASSERT_TRUE(found) << c.fragment;
        EXPECT_EQ(topInPage(found), c.top) << c.fragment;
    }
}

// litehtml leaves rows and row groups unplaced: each lies where its cells begin. Cells 16 points
// high, the table from 16 down; "Two rows" spans the rows from 48 to 80.
const char *const tablePlaces = R"page(<body style="margin:0">
<style>td, th { padding: 0 }</style>
<p style="margin:0">Before</p>
<table style="border-spacing:0">
<thead id="header"><tr id="head"><th>Head</th><th>Head</th></tr></thead>
<tbody id="body">
<tr id="first"><td>One</td><td>1</td></tr>
<tr id="spanning"><td rowspan="2">Two<br>rows</td><td>2</td></tr>
<tr id="under a span"><td>3</td></tr>
<tr id="empty first cell"><td></td><td>4</td></tr>
<tr id="no cells"></tr>
<tr id="hidden cells"><td style="display:none">x</td></tr>
<tr id="padded first cell"><td style="padding-top:10px">5</td><td>5</td></tr>
</tbody>
<tfoot id="footer"><tr id="foot"><td>Foot</td></tr></tfoot>
</table>
<table style="border-spacing:0"><tr id="last row"></tr></table>
<p id="after" style="margin:0">After</p>
</body>)page";

TEST(FragmentTargetTest, ARowLiesWhereItsCellsBegin) {
    testsupport::RecordingLitehtmlContainer container(true);
    const litehtml::document::ptr document = testsupport::built(tablePlaces, container);
    document->render(320);
    const struct {
        const char *fragment;
        std::optional<int> top;
    } cases[] = {
        {"header", 16},
        {"head", 16},
        // The body below the head, not over it.
        {"body", 32},
        {"first", 32},
        {"spanning", 48},
        // Its first cell is the one spanning from the row above.
        {"under a span", 64},
        {"empty first cell", 80},
        // No cell shown: where the next row begins, past the spaces between the rows.
        {"no cells", 96},
        {"hidden cells", 96},
        // The top of the cell's box, above its padding.
        {"padded first cell", 96},
        {"footer", 122},
        {"foot", 122},
        // A table's last row without cells: where what follows the table begins.
        {"last row", 138},
    };
    for (const auto &c : cases) {
        const litehtml::element::ptr found = fragmentTarget(document->root(), c.fragment);
        ASSERT_TRUE(found) << c.fragment;
        EXPECT_EQ(topInPage(found), c.top) << c.fragment;
    }
}

} // namespace
