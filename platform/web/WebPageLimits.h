// What a page may ask of the layout before litehtml sees it. litehtml and the HTML parser under
// it (gumbo) trust their input: a huge colspan makes the table grid allocate gigabytes, deep
// nesting overflows litehtml's recursion and makes the parser's scope searches quadratic, and a
// broken page makes the parser copy its stack of open elements into every error it records. So
// every page is read here first, with limits, and litehtml gets a clean copy of it or nothing.
#pragma once

#include "platform/Outcome.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::web {

struct WebPageLimits {
    // The page's own bytes (its style sheets and pictures come under the fetch limits).
    std::size_t maximumPageBytes = std::size_t{1} << 20;
    // How deep elements may nest, html and body included; browsers stop at about as deep.
    int maximumDepth = 512;
    // Elements, and words and the spaces between them, each of which litehtml makes an element
    // of (some kilobytes each, with its style).
    std::size_t maximumElements = 50'000;
    // colspan and rowspan above this are read as this, as browsers do for colspan.
    int maximumSpan = 1000;
    // The pixels of the pictures one page may decode; pictures beyond are left out.
    std::uint64_t maximumPicturePixels = 16'000'000;
};

// The page as litehtml is to read it: spans clamped to the limit, and written out again from
// the parsed tree with every element closed, so that litehtml's own parse of it records
// hardly any errors. A page over the size, depth or element limits gives a failure that says
// which limit it passed.
Outcome<std::string> pageWithinLimits(std::string_view html, const WebPageLimits &limits);

} // namespace platform::web
