// A media feature's number, length or resolution as a desktop browser reads it, written as a
// number, a dimension, or calc(), min(), max() or clamp() of them (CSS Values 4):
//
//   600px, 37.5em            ->  a length of 600 points
//   30ch, 75ex               ->  240 and 600 points: half the default font size, 16px, as CSS
//                                takes them where no font tells (no font is chosen yet here)
//   50vw, 25dvh              ->  half the view's width, a quarter of its height
//   calc(100vw - 2 * 1rem)   ->  the view's width less 32 points
//   max(600px, 40em)         ->  640 points
//   2dppx, 192dpi            ->  a resolution of 2 dots a px
//   calc(4 + 4)              ->  the number 8
//
// Lengths are in points, px (CSS's absolute units by their sizes in px; em and rem at 16px),
// beside a part that goes with the view's size (vw, vh, and the s-, l-, d- forms, which are the
// same on a desktop; vi and vb as vw and vh in horizontal writing). Not read, as a browser reads
// none of them: a percentage (a media query has nothing to take it of), a sum of amounts of
// different types, a product of two lengths, a division by zero or by a length, a "+" or "-"
// without white space on both sides, an unclosed function. Not read, though a browser reads
// them: vmin and vmax, min() or max() of lengths with different parts of the view's size (none
// of these is a bound on one side of the view alone), and math functions nested deeper than 32.
#pragma once

#include "platform/web/css/CssQueryTokens.h"

#include <cstddef>
#include <optional>

namespace platform::web {

struct MediaQueryAmount {
    enum class Type { number, length, resolution };
    Type type;
    // A number; a length's points (beside those of the view's size below); a resolution's dots
    // a px.
    double value = 0;
    // A length's points for each point of the view's width and of its height.
    double perWidthPoint = 0;
    double perHeightPoint = 0;
    // A number written without a point or an exponent, or a math function's number (which CSS
    // rounds where it takes an integer).
    bool integer = false;
    // The value of a math function: a number there is never a length, not even 0
    // (`(min-width: calc(0))` is no query a browser reads), where a 0 written alone is.
    bool calculated = false;
};

// The amount of the tokens from `at` (a number, a dimension, a math function), before `end`;
// `at` is left after it. None where no amount a browser reads (above) begins there.
std::optional<MediaQueryAmount> mediaQueryAmountAt(const QueryTokens &tokens, std::size_t &at,
                                                   std::size_t end);

} // namespace platform::web
