// Style as litehtml is to read it: each declaration as DeclarationForLitehtml gives it (its
// colours read as a browser reads them, its shorthands as the longhands a browser reads in them,
// its overflow as the axes the web view's elements read), and each @media block's and
// @import's media queries as a desktop browser reads them (MediaQueryListForLitehtml; an
// @import's after its layer and supports() condition, ImportConditionsForLitehtml).
//
//   p { color: red; color: #ff000080 }     ->  p { color: red; color: \f#ff000080 }
//   p { color: red; color: blakc }         ->  p { color: red;}
//   div { background: linear-gradient(red, blue); margin: 0 }
//                                          ->  div {; margin: 0 }
//   @media (prefers-color-scheme: dark) {  ->  @media not all {
//   nav { overflow: auto }                 ->  nav { overflow-x: auto; overflow-y: auto }
//
// Declarations are found as litehtml finds
// them: a rule's from its first "{" to the first "}", an @media block's as a sheet of its own,
// others' not at all (litehtml reads no other block); within them, split at ";" outside quotes.
// Nothing else is changed: selectors, other at-rules and every other declaration stay byte for
// byte, and in a sheet a declaration holding a "{" stays whole (litehtml counts it in pairing an
// at-rule's braces), while those after it in the rule, which a browser reads as a nested rule's,
// are left out (litehtml would give them to every element the rule selects). Where litehtml's
// reading cannot be followed without reading the text again, the rest stays as it is: after a rule
// whose "}" comes before its "{" (litehtml then reads the same text as declarations and as
// selectors), in a sheet with comments left in it (the web view takes them out before litehtml sees
// a sheet), and after a NUL (litehtml reads up to the first). One pass over the text, with a binary
// search for each rule's braces; the text grows in proportion, some twentyfold at most for a
// shorthand of a dozen bytes written out, some fiftyfold for a media query standing for sixteen of
// litehtml's.
#pragma once

#include <string>
#include <string_view>

namespace platform::web {

// A style sheet's text (a linked or imported one, a style element's) so changed.
std::string styleSheetForLitehtml(std::string_view styleSheet);

// A list of declarations (a style attribute's) so changed.
std::string declarationsForLitehtml(std::string_view declarations);

} // namespace platform::web
