// One declaration of a page's style as litehtml is to read it, with every colour litehtml takes
// from it read as a browser reads it (LitehtmlColourReading). A value litehtml would misread that
// the container reads is spelt another way CSS spells it, which litehtml hands to the container
// (speltForContainer); a shorthand of borders or backgrounds that litehtml parts otherwise than a
// browser (at a tab, at the spaces inside rgb( , , ), a size after "/") is given as the longhands
// a browser reads in it (LonghandsForLitehtml); a declaration with a colour neither reads goes, as
// a browser drops a declaration it cannot read and keeps the rest of the rule, and the earlier or
// inherited value with it, where litehtml would paint black. `overflow` and its axes are given
// as the axes' keywords the web view's elements read (OverflowForLitehtml).
//
//   color: #ff000080                       ->  color: \f#ff000080
//   color: rgb(100%, 0%, 0%)               ->  color: RGB(100%, 0%, 0%)
//   color: blakc                           ->  nothing
//   border: 1px solid<TAB>red              ->  border-width: 1px; border-style: solid;
//                                              border-color: red
//   background: linear-gradient(red, blue) ->  nothing
//   color: var(--text)                     ->  as it is: only the element tells (its custom
//                                              properties); the web view's elements see to it
//   overflow: hidden auto                  ->  overflow-x: hidden; overflow-y: auto
//
// A declaration counts with every colour litehtml takes from it, shorthands (background, border,
// border-top..., border-color) split as litehtml splits them: `border-color: rgb(1, 2, 3)` is
// four words to litehtml, and is given side by side.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

// The declaration (a property's name, ":" and its value, as litehtml splits a rule's text at ";")
// as litehtml is to be given it, the white space around it kept: empty where it is to be left
// out, none where litehtml reads it as it is written.
std::optional<std::string> declarationForLitehtml(std::string_view declaration);

} // namespace platform::web
