// Which of a view's margins and sizes follow its superview when the superview's size changes.
// A bit set with the values the calling code uses (flexible width and height together are 18).
#pragma once

namespace platform::ui {

enum AutoresizingMask : unsigned {
    autoresizingNone = 0,
    flexibleLeftMargin = 1,
    flexibleWidth = 2,
    flexibleRightMargin = 4,
    flexibleTopMargin = 8,
    flexibleHeight = 16,
    flexibleBottomMargin = 32,
};

} // namespace platform::ui
