// Style as litehtml is to read it, with every colour litehtml takes from it read as a browser
// reads it (LitehtmlColourReading). A value litehtml would misread that the container reads is
// spelt another way CSS spells it, which litehtml hands to the container (speltForContainer);
// a shorthand of borders or backgrounds that litehtml parts otherwise than a browser (at a tab,
// at the spaces inside rgb( , , ), a size after "/") is given as the longhands a browser reads
// in it (ShorthandLonghands); a declaration with a colour neither reads goes, as a browser drops
// a declaration it cannot read and keeps the rest of the rule, and the earlier or inherited
// value with it, where litehtml would paint black. Being the one walk over a sheet as litehtml
// reads it, the filter also gives each @media block's and @import's media queries as a desktop
// browser reads them (MediaQueryList; an @import's after its layer and supports() condition,
// ImportConditions), and `overflow-x`, `overflow-y` and `overflow` of two
// words or of `clip`, which litehtml passes over, as the `overflow` it reads alike
// (OverflowForLitehtml).
//
//   p { color: red; color: #ff000080 }     ->  p { color: red; color: \f#ff000080 }
//   p { color: rgb(100%, 0%, 0%) }         ->  p { color: RGB(100%, 0%, 0%) }
//   p { color: red; color: blakc }         ->  p { color: red;}
//   td { border: 1px solid<TAB>red }       ->  td { border-width: 1px; border-style: solid;
//                                                   border-color: red }
//   div { background: linear-gradient(red, blue); margin: 0 }
//                                          ->  div {; margin: 0 }
//   p { color: var(--text) }               ->  as it is: only the element tells (its custom
//                                              properties); the web view's elements see to it
//   @media (prefers-color-scheme: dark) {  ->  @media not all {
//   nav { overflow-y: auto }               ->  nav { overflow: auto }
//
// A declaration counts with every colour litehtml takes from it, shorthands (background, border,
// border-top..., border-color) split as litehtml splits them: `border-color: rgb(1, 2, 3)` is
// four words to litehtml, and is given side by side. Declarations are found as litehtml finds
// them: a rule's from its first "{" to the first "}", an @media block's as a sheet of its own,
// others' not at all (litehtml reads no other block); within them, split at ";" outside quotes.
// Nothing else is changed: selectors, other at-rules and every other declaration stay byte for
// byte, and in a sheet a declaration holding a "{" stays whole (litehtml counts it in pairing an
// at-rule's braces). Where litehtml's reading cannot be followed without reading the text again,
// the rest stays as it is: after a rule whose "}" comes before its "{" (litehtml then reads the
// same text as declarations and as selectors), in a sheet with comments left in it (the web
// view takes them out before litehtml sees a sheet), and after a NUL (litehtml reads up to the
// first). One pass over the text, with a binary search for each rule's braces; the text grows
// in proportion, some twentyfold at most for a shorthand of a dozen bytes written out, some
// fiftyfold for a media query standing for sixteen of litehtml's.
#pragma once

#include <string>
#include <string_view>

namespace platform::web {

// A style sheet's text (a linked or imported one, a style element's) so changed.
std::string withReadableColours(std::string_view styleSheet);

// A list of declarations (a style attribute's) so changed.
std::string declarationsWithReadableColours(std::string_view declarations);

} // namespace platform::web
