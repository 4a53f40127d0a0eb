// Style sheets reach litehtml without their comments: each made one space, one that nothing
// closes ending the sheet, as browsers read it (litehtml itself would go round for ever over
// "x/*").
#include "platform/web/css/StyleSheetComments.h"

#include <gtest/gtest.h>

using namespace platform::web;

namespace {

TEST(StyleSheetCommentsTest, CommentsGoAndOneThatNothingClosesEndsTheSheet) {
    const struct {
        const char *css;
        const char *read;
    } cases[] = {
        {"a/**/b", "a b"},
        {"a/* x */b/* y */c", "a b c"},
        {"/*/ x */y", " y"},
        {"x/*", "x"},
        {"/*", ""},
        {"a/* x */b/* y", "a b"},
        // Quotes hide no comment from litehtml.
        {"a \"/* x */\" b", "a \" \" b"},
        {"/**/*", " *"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(styleSheetWithoutComments(c.css), c.read) << c.css;
    }
}

} // namespace
