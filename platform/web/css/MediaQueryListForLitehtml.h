// Media queries as litehtml is to read them. litehtml 0.6 knows a few media features (width,
// height, their device- forms, orientation, aspect ratios, color, color-index, monochrome,
// resolution) and passes over every other: `(prefers-color-scheme: dark)` matches, and so does a
// query of an unknown media type, `print and (min-width: 1px)` (each word after the type sets
// the type again), or a range `(width >= 600px)`. So every media query list the web view hands
// litehtml (an @media block's, an @import's, a link's or style element's media attribute) is
// first read here as a desktop browser reads it, in its light scheme and with a mouse, and
// given to litehtml in words it reads alike:
//
//   (prefers-color-scheme: dark)              ->  not all
//   screen and (prefers-color-scheme: light)  ->  all
//   (hover: hover) and (max-width: 600.5px)   ->  all and (max-width: 600px)
//   (400px <= width < 50em), print            ->  all and (min-width: 400px) and (max-width: 799px)
//   not all and (min-width: 600px)            ->  all and (max-width: 599px)
//
// What a desktop browser reports (MQ4 and MQ5's features; one this table lacks is unknown):
//
//   prefers-color-scheme light     prefers-reduced-motion no-preference   hover, any-hover hover
//   prefers-contrast no-preference  prefers-reduced-transparency no-preference
//   pointer, any-pointer fine      forced-colors none     inverted-colors none
//   scripting none (no script runs here)   update fast    overflow-block, overflow-inline scroll
//   color 8    color-index 0    monochrome 0    grid 0    color-gamut srgb
//   dynamic-range, video-dynamic-range standard   display-mode browser
//   resolution 96dpi (1dppx), and -webkit-device-pixel-ratio 1 as browsers still read it
//   -webkit-transform-3d 1, as WebKit's and Blink's browsers report it (Firefox too, for the
//   pages written for those: Bootstrap 3 tests `(transform-3d), (-webkit-transform-3d)`)
//   media types: screen and all match; print, speech and the others match nothing
//
// The features of the view's size stay litehtml's to test, against the view's size at each
// layout: width, height and their device- forms (the view is the device here), orientation,
// aspect-ratio and device-aspect-ratio. Each becomes a range of whole points (the view's size
// is whole points): `(min-width: 600.5px)` is `(min-width: 601px)` to litehtml, which would
// read 600. Lengths and numbers as a browser reads them (MediaQueryAmount): in px, em and rem
// (16px, the default font size), ex and ch (8px), pt, pc, in, cm, mm and q, vw and vh, and
// calc(), min(), max() and clamp() of them. A length with a part of the view's size is the bound
// it sets on one side, or on the ratio of the two where it has no other part:
// `(min-width: calc(50vw + 150px))` is `(min-width: 300px)`, `(min-width: 100vh)` is
// `(min-aspect-ratio: 1/1)`, and `(min-width: calc(50vh + 10px))` (no bound of one side or of
// the ratio) is unknown. Ratios to within a hundredth, as litehtml compares them.
//
// Read by the grammar of Media Queries level 4: `not`, `only`, `and`, `or`, nested conditions,
// lists and the range forms. A query that does not follow the grammar matches nothing ("not
// all") and the others of its list stand; a feature not in the table, a value it does not take
// (`(hover: maybe)`) and text in parentheses that is no condition are unknown, as is `not` of
// an unknown, and a query left unknown matches nothing. Bounds: conditions nested deeper than 32
// parentheses are unknown, and a query whose conditions on the size would take litehtml more
// than 16 queries to test matches nothing (people write one or two); sizes beyond a million
// points are beyond any view.
#pragma once

#include <string>
#include <string_view>

namespace platform::web {

// The media query list (the text between "@media" and "{", an attribute's value) as litehtml is
// to read it: a list of queries of the view's size alone, "all" or "not all".
std::string mediaQueryListForLitehtml(std::string_view list);

} // namespace platform::web
