// What a page's tags alone say about it, read in one linear pass before the parser sees it, so
// that pages whose shape alone would make the parse slow or huge are kept out cheaply.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::web {

struct HtmlTagScan {
    // How deep its elements nest, as the parser would nest them (estimated: elements the tags
    // do not name, such as tbody, are missing).
    int depth = 0;
    // The most attributes on one tag.
    std::size_t mostAttributes = 0;
    // The most formatting elements (b, i, font...) that the parser would reopen in a new block
    // at one time (estimated).
    int mostOpenFormatting = 0;
};

// The pass stops once the depth or the formatting elements are past their ceiling.
HtmlTagScan scanTags(std::string_view html, int depthCeiling, int formattingCeiling);

} // namespace platform::web
