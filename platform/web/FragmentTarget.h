// Where a link's fragment leads in a page, as a browser finds it: the first element, in the
// page's order, whose id is the fragment, else the first <a> whose name is (older generated
// manuals mark their places so); first the fragment as written, then percent-decoded (its bytes
// then read as UTF-8, as the page's text is). Ids hold any character ("os.error",
// "equals(java.lang.Object)", "a b", "ε") and are compared byte for byte, case included; the
// page's tree is walked and no selector is made of them.
//
//   <h2 id="os.error">          #os.error, #os%2Eerror
//   <div id="équipe">           #équipe, #%C3%A9quipe
//   <a name="Overview"></a>     #Overview, unless an element has the id "Overview"
//
// And where such an element lies in the laid-out page: an empty <a name> has no box of its own,
// litehtml leaves an inline element's own place unset, and a table's rows and row groups unplaced,
// so the place is read from what the element holds (a row's cells) or what follows it. The walk
// to it costs in proportion to what it passes.
#pragma once

// litehtml's own headers need its whole interface before them.
#include <litehtml/litehtml.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

// The fragment of the address as written, after its first "#"; none when it has no "#".
std::optional<std::string> fragmentOf(std::string_view url);

// The element the fragment names in the page under root; null when none does.
litehtml::element::ptr fragmentTarget(const litehtml::element::ptr &root,
                                      std::string_view fragment);

// How far down the laid-out page the element begins, in points: the top of its border box; of
// its first line when it is inline; of its highest cell when it is a table row or row group;
// where the next thing in the page begins when it has no box (an empty inline element,
// display: none, a row without cells shown). None when nothing follows it.
std::optional<int> topInPage(const litehtml::element::ptr &element);

} // namespace platform::web
