#include "platform/web/css/ImportConditionsForLitehtml.h"

#include <gtest/gtest.h>

namespace {

using platform::web::importConditionsForLitehtml;

// What follows an @import's address as a browser reads it (CSS Cascade 5, CSS Conditional 5),
// given as the media queries litehtml is to read: empty where it imports the sheet for every
// medium, "not all" where it imports nothing.
TEST(ImportConditionsForLitehtmlTest, LayersAndSupportsConditionsComeBeforeTheMediaQueries) {
    const struct {
        const char *written;
        const char *given;
    } cases[] = {
        {" screen", "all"},
        {" print", "not all"},
        // A layer, by keyword or by name: imported as if unlayered.
        {" layer", ""},
        {" LAYER", ""},
        {" layer screen and (min-width: 600.5px)", "all and (min-width: 601px)"},
        {" layer(base) screen", "all"},
        {" layer(framework.theme)", ""},
        {" layer(base) print", "not all"},
        // No layer's name, or a layer after the condition: neither is a media query.
        {" layer()", "not all"},
        {" layer(a b)", "not all"},
        {" layer(a. b)", "not all"},
        {" layer(a.)", "not all"},
        {" layer(1a)", "not all"},
        {" supports(display: grid) layer", "not all"},
        {" layer(base", "not all"},
        // supports(): a bare declaration, or a condition of declarations in parentheses.
        {" supports(display: grid) screen", "all"},
        {" layer(base) supports(display: flex)", ""},
        {" supports((display: grid) and (gap: 1em))", ""},
        {" supports((display: grid) or (display: frobnicate))", ""},
        {" supports(not (display: grid))", "not all"},
        {" supports(not ((display: grid) and (x-unknown(1))))", ""},
        {" supports(selector(p > a))", ""},
        {" supports(selector())", "not all"},
        {" supports(--accent: )", ""},
        // What a browser does not support: a function or text in parentheses that is no
        // declaration, a declaration without a value.
        {" supports(font-tech(color-COLRv1))", "not all"},
        {" supports((display))", "not all"},
        {" supports((display:))", "not all"},
        {" supports(not(display: grid))", "not all"},
        // What breaks the grammar imports nothing.
        {" supports()", "not all"},
        {" supports(display)", "not all"},
        {" supports((display: grid) and (gap: 1em) or (color: red))", "not all"},
        {" supports(display: grid", "not all"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(importConditionsForLitehtml(c.written), c.given) << c.written;
    }
}

} // namespace
