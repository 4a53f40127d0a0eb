// What a built document's floating boxes will cost litehtml's layout. Which boxes float only
// the style litehtml computed tells (a rule of a linked sheet floats elements of any name), so
// this is read from the document after its build and before each layout.
//
// litehtml places each float by searching the floats before it in its formatting context, and
// a float it adds to that list stays there while what holds it is laid out again; then it lays
// out again what it laid out last beside the float: the block before it, or the run of inline
// content before it (a whole paragraph that does not wrap), floats inside included. So every
// element and word is counted once for each time it may be laid out, times that each float
// after it in its block (up to the next box) lays it out again, those counts multiplying down
// nested blocks; and every formatting context adds the square of the floats placed into it.
// The count never falls below what litehtml does, and keeps pages whose floats follow short
// blocks or sit in their own paragraphs near their size.
#pragma once

#include <litehtml/litehtml.h>

#include <cstdint>

namespace platform::web {

// The work of laying out the element's content, counted as above; past ceiling it stops
// counting and returns more than ceiling.
std::uint64_t floatLayoutWork(const litehtml::element &root, std::uint64_t ceiling);

} // namespace platform::web
