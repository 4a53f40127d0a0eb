// Style sheets reach litehtml without their comments: each made one space, one that nothing
// closes ending the sheet, as browsers read it (litehtml itself would go round for ever over
// "x/*"), and strings kept whole.
#include "platform/web/css/StyleSheetComments.h"

#include <gtest/gtest.h>

using namespace platform::web;

namespace {

TEST(StyleSheetCommentsTest, CommentsGoOutsideStringsAndOneThatNothingClosesEndsTheSheet) {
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
        {"/**/*", " *"},
        // A string holds no comment: its "/*" is given as "/\*", the same text to a browser, in
        // which litehtml's own reading of a sheet finds no comment either.
        {"a \"/* x */\" b", "a \"/\\* x */\" b"},
        {"font-family: 'a/*b'; height: 40px", "font-family: 'a/\\*b'; height: 40px"},
        {"'it\\'s /*' /* x */ y", "'it\\'s /\\*'   y"},
        {"'x' /* y */ \"z\"", "'x'   \"z\""},
        // A line break ends a string (a browser drops it whole), and what follows is read again.
        {"'a\n/* x */b", "'a\n b"},
        {"'a/*", "'a/\\*"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(styleSheetWithoutComments(c.css), c.read) << c.css;
    }
}

} // namespace
