// The page the page trial measures the machine's pace with: what litehtml takes here for an
// ordinary page, the unit its bound of processor time is counted in (WebPageLimits). It is made
// of what manuals made by the usual generators hold, in their proportions: a style element of the
// rules such manuals bring (classes, descendants, children, pseudo-classes, media queries), a
// table of contents of links, then sections of a heading with its anchor, paragraphs of words
// with inline code, links and emphasis, a list of parameters with their types, a highlighted code
// block, a table and a note. The words vary as a text's do, the same at every call.
#pragma once

#include <string>

namespace platform::web {

// The page: ten sections, 26 KB. Small, as the trial lays it out while it waits for every page,
// and large enough for the middle of three layouts to vary little on a busy machine.
std::string referencePage();

} // namespace platform::web
