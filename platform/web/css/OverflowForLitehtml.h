// A box's overflow as a browser reads it, written as litehtml reads it alike. litehtml 0.6 reads
// `overflow` alone, with one keyword, and clips a box's content to the box for any but visible;
// it passes over `overflow-x` and `overflow-y`, so that a box a browser clips spilled its content
// over the page: a side menu held out of sight left of the page (`left: -310px`) with
// `overflow-y: auto` drew the ends of its long entries over the text. A browser clips both ways
// once either is not visible (the visible one then computes to auto), and litehtml clips both
// ways, so the style rewriter (DeclarationForLitehtml) gives these declarations thus:
//
//   overflow-y: auto             ->  overflow: auto
//   overflow-x: clip !important  ->  overflow: hidden !important
//   overflow-y: visible          ->  nothing: one visible axis clips nothing, nor stops the
//                                    other from clipping
//   overflow: hidden auto        ->  overflow: hidden (litehtml reads one word)
//   overflow: clip               ->  overflow: hidden
//   overflow: Hidden             ->  overflow: hidden (litehtml reads its keywords as written)
//
// litehtml scrolls no box: what lies beyond a box stays out of sight, as in a browser before the
// box is scrolled. Where the value is none of these keywords (a CSS-wide one, var()), the
// declaration stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

// The declaration of the property named (in lower case) with the value written as litehtml is
// to be given it ("overflow: hidden", or nothing); none where litehtml reads it as it is written
// or it is no overflow's.
std::optional<std::string> overflowForLitehtml(std::string_view name, std::string_view value);

} // namespace platform::web
