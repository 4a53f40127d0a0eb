// A text view's size for a width follows its text: nothing is kept from an earlier answer.
#include "app/shell/SLTextView.h"

#include <gtest/gtest.h>

using platform::ui::Size;
using platform::ui::TextView;

namespace {

TEST(SLTextViewTest, TheSizeFollowsTheTextEachTimeItIsAsked) {
    TextView view;
    view.setText("one");
    const Size oneLine = SLTextView::cachingSizeThatFits(view, {200, 1000});
    view.setText("one two three four five six seven eight nine ten eleven twelve thirteen");
    const Size lines = SLTextView::cachingSizeThatFits(view, {200, 1000});
    EXPECT_EQ(oneLine.width, 200);
    EXPECT_GT(oneLine.height, 0);
    EXPECT_GT(lines.height, 2 * oneLine.height);
    EXPECT_EQ(SLTextView::cachingSizeThatFits(view, {200, 1000}), lines);
}

} // namespace
