// What follows an @import's address, read as a browser reads it (CSS Cascade 5, CSS Conditional
// 5): a cascade layer (`layer`, `layer(name)`), a `supports()` condition, then media queries,
// each of them optional, in that order. litehtml 0.6 reads all of it as media queries, and as
// media queries (MediaQueryListForLitehtml) `layer` and `supports()` match nothing: the sheet was
// lost. So the style rewriter (StyleSheetForLitehtml) gives litehtml the media queries it is to
// read instead, those of MediaQueryListForLitehtml, or "not all" where a browser does not import
// the sheet:
//
//   url(x.css) layer;                           ->  url(x.css);  (nothing: imported)
//   url(x.css) layer(base) screen;              ->  url(x.css) all;
//   url(x.css) supports(display: grid) screen;  ->  url(x.css) all;
//   url(x.css) supports(not (display: grid));   ->  url(x.css) not all;
//   url(x.css) layer(a b);                      ->  url(x.css) not all;  (no layer's name)
//
// litehtml knows no cascade layers: a layered sheet's rules count as unlayered ones where the
// @import stands, where a browser ranks every unlayered rule above them (a less specific or an
// earlier rule of the page does not win over them here). A supports() condition is read by its
// grammar (`not`, `and`, `or`, parentheses, a bare declaration); a declaration (a property, ":" and
// a value) counts as supported, as a desktop browser supports what people test for (grid, flex,
// gap, sticky positions), and so does `selector()` of something; any other function, and text in
// parentheses that is neither, counts as not supported. What breaks the grammar (a layer's name
// that is none, a supports() that is no condition) imports nothing, as in a browser.
#pragma once

#include <string>
#include <string_view>

namespace platform::web {

// The media query list litehtml is to read after the address (empty where every medium
// matches: litehtml then reads none), for the text written after it up to the at-rule's end.
std::string importConditionsForLitehtml(std::string_view afterAddress);

} // namespace platform::web
