// What a built document's nested tables will cost litehtml's layout. The worker's page check
// counts the page's own table elements; which other elements style makes tables (display:
// table or inline-table, from a rule of any sheet) only the style litehtml computed tells, so
// this is read from the document after its build and before each layout.
#pragma once

#include <litehtml/litehtml.h>

#include <cstdint>

namespace platform::web {

// The element's shown elements and words, each counted tableLayoutGrowth times for every
// table around it below the element; past ceiling it stops counting and returns more than
// ceiling.
std::uint64_t tableLayoutWork(const litehtml::element &root, std::uint64_t ceiling);

} // namespace platform::web
