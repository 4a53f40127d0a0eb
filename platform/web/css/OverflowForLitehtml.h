// A box's overflow as a browser reads it (CSS Overflow 3), in words the web view's elements read
// alike. litehtml 0.6 reads `overflow` alone, in one lower-case keyword, and clips a box's
// content both ways for any but visible; it passes over `overflow-x` and `overflow-y`, though it
// keeps them among the element's properties as written. So the style rewriter
// (DeclarationForLitehtml) gives every overflow declaration as the two axes' keywords, which the
// web view's elements read (OverflowClippingElement), a later axis setting that one axis again as
// in a browser:
//
//   overflow: hidden auto       ->  overflow-x: hidden; overflow-y: auto
//   overflow: Clip !important   ->  overflow-x: clip !important; overflow-y: clip !important
//   overflow-y: Overlay         ->  overflow-y: auto
//   overflow-x: visible         ->  as it is: it sets the axis back where an earlier rule hid it
//   overflow-x: var(--x)        ->  as it is (a CSS-wide keyword, var(): the element tells)
//
// The few elements litehtml makes itself (li) read no overflow, and clip nothing.
//
// How a box clips by its two axes (overflowClipOf) follows the same text: an axis that is not
// visible clips; a visible one clips too where the other is hidden, scroll or auto (it computes
// to auto), but not beside `clip`, which clips its own axis alone; and the box is a scroll
// container (a browser lays floats inside it apart from those outside) where either axis is
// hidden, scroll or auto. litehtml scrolls no box: what lies beyond a box that clips stays out of
// sight, as in a browser before the box is scrolled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

// The declaration of the property named (in lower case) with the value written, as the web
// view's elements are to be given it ("overflow-x: hidden; overflow-y: auto"); none where they
// read it as it is written or it is no overflow's.
std::optional<std::string> overflowForLitehtml(std::string_view name, std::string_view value);

struct OverflowClip {
    bool horizontal = false;
    bool vertical = false;
    // Hidden, scroll or auto along either axis.
    bool scrollContainer = false;

    bool operator==(const OverflowClip &) const = default;
};

// How a box clips by the values of its `overflow-x` and `overflow-y` (a value that is no
// keyword of theirs counts as visible, their initial value).
OverflowClip overflowClipOf(std::string_view horizontal, std::string_view vertical);

} // namespace platform::web
