// A shorthand of borders or backgrounds as a browser reads it, written as the longhands litehtml
// reads alike. litehtml 0.6 parts these shorthands at spaces alone (a tab stays inside a word,
// `border-color` parts rgb(1, 2, 3) at its spaces), takes any word it does not know for a colour
// (the "/" and cover of a background's size, `thin` after a border's style) and reads no size in
// `background`. The style rewriter (DeclarationForLitehtml) gives such a declaration this way
// rather than leave it out, picture and all:
//
//   background: url(a.png) no-repeat top left / cover
//     ->  background-color: transparent; background-image: url(a.png);
//         background-repeat: no-repeat; background-attachment: scroll;
//         background-position: 0% 0%; background-size: cover;
//         background-origin: padding-box; background-clip: border-box
//   border: 1px solid<TAB>red
//     ->  border-width: 1px; border-style: solid; border-color: red
//   border-top: solid red thin
//     ->  border-top-width: 1px; border-top-style: solid; border-top-color: red
//   border-color: rgb(1, 2, 3)
//     ->  border-top-color: rgb(1, 2, 3); ... one for each side
//
// Every longhand the shorthand sets is written, with its initial value where the shorthand
// gives none, as a browser sets them; `!important` goes with each; a colour litehtml misreads
// is spelt for the container (LitehtmlColourReading), and a width of thin, medium or thick
// (which litehtml draws as none) is written as browsers draw it, 1px, 3px or 5px. What litehtml
// cannot show is drawn as near as it can: space and round repeat as repeat, local scrolls, and an
// offset from the right or bottom edge in a length (`right 10px`) lies at that edge.
//
// None where a browser drops the declaration (a word of no kind the shorthand takes, or one
// twice), and where litehtml cannot draw it: several layers, a gradient or another image that is
// no url(), var() (only the element can tell its value), a CSS-wide keyword alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

// The shorthand named (background, border, border-top, border-right, border-bottom,
// border-left or border-color, in lower case) with the value written, as longhands joined by
// "; ".
std::optional<std::string> longhandsForLitehtml(std::string_view name, std::string_view value);

} // namespace platform::web
