// The elements the web view has litehtml build (through its container's create_element), so that
// no colour litehtml cannot read paints black, wherever the style comes from:
//
// - A style element hands litehtml its sheet (StyleElement), and an element its style attribute
//   (without its comments, as sheets come: litehtml would leave them in the values), with the
//   colours made readable to litehtml (StyleSheetForLitehtml): spelt for the
//   container where it reads them, else left out as a browser drops them; linked and imported
//   sheets the container changes so as they arrive.
// - A colour that only the element can tell (LitehtmlColourReading) is judged when litehtml
//   asks the element for it: a var() whose custom property neither the element nor an ancestor
//   sets, or whose value is no colour, counts as unset, as in a browser (the parent's colour for
//   color, none for a background, the element's colour for a border); so do unset, revert and
//   revert-layer; currentcolor is the element's colour, initial the property's first value. A
//   custom property's colour that litehtml misreads but the container reads (#rrggbbaa) is
//   handed to the container (speltForContainer). So is a legacy attribute's (bgcolor, font's
//   color), read as CSS reads it rather than by HTML's own rules for those.
//
// Each element is of the class litehtml would make for its tag, or of the web view's own for
// it (TableCellElement, StyleElement, LinkElement, which has no colours but a media attribute
// read as a browser reads it), with those additions; and every one that is drawn clips what it
// holds as a browser clips it (OverflowClippingElement). Not made here, left to litehtml as they
// are: li (litehtml's list item has no header to build on), title, base and script, and the
// ::before and ::after litehtml makes itself; a colour of their own that only the element tells
// reads as litehtml reads it (black, where it cannot), and their overflow clips as litehtml
// clips it (`overflow` alone, both ways).
#pragma once

#include <litehtml/litehtml.h>

#include <memory>

namespace platform::web {

// The element for the tag, or none where litehtml's own is to be made; table cells span at most
// maximumSpan columns and rows.
std::shared_ptr<litehtml::element>
colourCheckedElement(const char *tag, const std::shared_ptr<litehtml::document> &document,
                     int maximumSpan);

} // namespace platform::web
