// What a page may ask of the layout before litehtml sees it. litehtml and the HTML parser under
// it (gumbo) trust their input: a huge colspan makes the table grid allocate gigabytes, deep
// nesting overflows litehtml's recursion and makes the parser's scope searches quadratic, a
// broken page makes the parser copy its stack of open elements into every error it records,
// and gumbo never checks what malloc gives it. So every page is read here first, with limits,
// and litehtml gets a clean copy of it or nothing.
#pragma once

#include "platform/Outcome.h"
#include "platform/web/GeneratedText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // The cells of the tables' grids together: litehtml gives every row of a table as many
    // cells as its widest row has (some 70 bytes each), however few the row's own cells are,
    // and lays every one out (a million take more than a second). When the page's style makes
    // tables of other elements (display: table...), any element may be a table, its children
    // and their children its rows, and theirs its cells: the largest such grid counts as well.
    std::size_t maximumTableCells = 250'000;
    // Elements and words, each counted tableLayoutGrowth times for every table around it:
    // litehtml lays out a cell's content several times to find its table's column widths, and
    // a table inside it as many times each time (16 nested tables around one word, or 10,000
    // words in 5, take seconds to lay out). The page check counts its table elements; before
    // each layout the built page is counted again with the tables style makes
    // (TableLayoutWork).
    std::uint64_t maximumTableLayoutWork = 1'000'000;
    // Elements and words, each counted once for every element it lies in: litehtml's layout
    // and its drawing of every frame go through the boxes around each word (20,000 words in
    // 100 nested spans take a second to lay out and 0.4 s to draw).
    std::uint64_t maximumLayoutWork = 1'000'000;
    // Attributes on one element: gumbo compares each new one with all before it.
    std::size_t maximumAttributes = 256;
    // Formatting elements (b, i, font...) the parser keeps to reopen in every new block: a page
    // that leaves many of them open multiplies its elements by their number.
    int maximumOpenFormattingElements = 100;
    // What one parse of the page by gumbo may allocate and how long it may take. litehtml's own
    // parse of the checked page does the same again on the main thread.
    std::size_t maximumParseBytes = std::size_t{128} << 20;
    double maximumParseSeconds = 0.5;
    // One style sheet's bytes and rules (the page's own style elements and each sheet it links).
    std::size_t maximumStyleSheetBytes = std::size_t{1} << 20;
    std::size_t maximumStyleRules = 10'000;
    // Compound selectors and combinators in one selector ("div > p" has three): litehtml reads
    // a selector in time and memory that grow with the square of their number (4,000 take 1.5 s
    // and 560 MB, 10,000 in the manual's style sheet 3.5 GB); written selectors have a handful.
    std::uint64_t maximumSelectorLength = 32;
    // Functional pseudo-classes in one selector, nested or side by side (each "(" counts):
    // litehtml reads the argument of a :not anew for every element it tries, and :not within
    // :not in time and memory that grow with the square of their depth (10,000 deep take 700 MB
    // and seconds for one element).
    std::uint64_t maximumSelectorFunctions = 16;
    // litehtml matches every selector of every style sheet against every element, and a
    // selector of many parts walks up the element's ancestors for each: the elements times the
    // parts of all the page's selectors (StyleSheetScan says what counts), with the ancestors
    // and siblings litehtml may go back over (selectorMatchingWork), may be at most this.
    std::uint64_t maximumStyleWork = 20'000'000;
    // The parts of all the page's selectors however few its elements, each imported sheet's
    // again for every import: litehtml keeps about a kilobyte for each (a megabyte of short
    // selectors takes 300 MB).
    std::uint64_t maximumSelectorParts = 50'000;
    // The bytes litehtml reads for the page's style: each style sheet's, again for every import,
    // and every rule's declarations once more for each selector of the rule's list, a copy of
    // which it keeps for each (1,000 selectors sharing a megabyte of declarations take 58 s and
    // a gigabyte).
    std::uint64_t maximumStyleBytesRead = std::uint64_t{8} << 20;
    // The bytes of declarations the style gives the page's elements: a rule's to every element
    // its selectors may match, as the page's elements by name, id and class tell. litehtml
    // applies them anew to each element, at up to 100 ns a byte, and keeps what they set (a rule
    // of 10,000 declarations on 1,000 elements takes 14 s).
    std::uint64_t maximumAppliedStyleBytes = 8'000'000;
    // How many style sheets may lie one inside another through @import, the first the page
    // names included: litehtml reads an imported sheet while it reads the one importing it,
    // deeper into the stack with each. A sheet already being read is imported as empty, so that
    // no loop of imports goes on for ever.
    std::size_t maximumImportDepth = 16;
    // What the page's floating elements make litehtml's layout do (FloatLayoutWork): it lays
    // out again, for every float, what it laid out last beside it, and compares each float with
    // the others of its block (200 floats after a block of 20,000 words, or 2,000 floats of
    // different heights, take seconds to lay out). Which elements float only the style tells,
    // so this is counted on the built page, before each layout.
    std::uint64_t maximumFloatWork = 500'000;
    // The text the style makes (the content of :before and :after), counted for every element
    // each rule may apply to (GeneratedText): litehtml makes it anew for each, a kilobyte on
    // 40,000 elements takes gigabytes. Its words and spaces count with the page's own towards
    // maximumElements; its bytes may be as many as a page's own.
    std::uint64_t maximumGeneratedTextBytes = std::uint64_t{1} << 20;
    // The pixels of the pictures one page may decode; pictures beyond are left out.
    std::uint64_t maximumPicturePixels = 16'000'000;
};

// What a page's style asks of litehtml, summed over its style sheets.
struct StyleUse {
    std::uint64_t selectorParts = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t appliedBytes = 0;
    // The ancestors and siblings litehtml may go through matching (selectorMatchingWork).
    std::uint64_t matchingWork = 0;

    StyleUse &operator+=(const StyleUse &more) {
        selectorParts += more.selectorParts;
        bytesRead += more.bytesRead;
        appliedBytes += more.appliedBytes;
        matchingWork += more.matchingWork;
        return *this;
    }
};

// A page as litehtml is to read it: spans clamped to the limit, and written out again from the
// parsed tree with every element closed, so that litehtml's own parse of it records hardly any
// errors; then parsed again as litehtml will and checked, so that what litehtml builds is
// what passed the limits.
struct CheckedPage {
    std::string html;
    // Its elements (words not counted: style applies to elements only).
    std::size_t elements = 0;
    // What its own style elements ask of litehtml.
    StyleUse style;
    // Whether style that makes tables of any elements may be added (the largest grid they
    // could make is within the limit).
    bool mayMakeTables = true;
    // Its elements and words, as counted towards maximumElements, and its elements by name,
    // id and class.
    std::size_t elementsAndWords = 0;
    ElementCounts elementCounts;
    // The text its own style elements make.
    GeneratedText generatedText;
};

// How many times more litehtml's layout does with every table more around the content (about
// 2.5 to 3 times, measured from 8 to 16 nested tables).
inline constexpr std::uint64_t tableLayoutGrowth = 3;

// The checked page, or a failure that says which limit the page passed.
Outcome<CheckedPage> pageWithinLimits(std::string_view html, const WebPageLimits &limits);

// What a style sheet asks of litehtml (StyleSheetScan): the parts of its selectors, the bytes
// litehtml reads for it, what its rules give the elements their selectors match, whether it
// makes tables of elements of any name, and the text it makes.
struct StyleSheetCost {
    std::uint64_t selectorParts = 0;
    std::uint64_t bytesRead = 0;
    std::vector<GeneratedTextRule> declarations;
    bool makesTables = false;
    std::vector<GeneratedTextRule> generatedText;
};

// The style sheet's cost, or a failure that says which limit the sheet passed.
Outcome<StyleSheetCost> styleSheetWithinLimits(std::string_view css, const WebPageLimits &limits);

// Why a page of so many elements and words with the text its style makes is not shown; none
// when it is within the limits.
std::optional<std::string> generatedTextRefusal(std::uint64_t elementsAndWords,
                                                const GeneratedText &made,
                                                const WebPageLimits &limits);

// Why a page whose tables are too large is not shown.
std::string tooManyCells(const WebPageLimits &limits);

// What the style sheets of a page of so many elements ask of litehtml, those it has read so far
// added up; none when that is within the limits, else why the page is not shown.
std::optional<std::string> styleUseRefusal(const StyleUse &use, std::size_t elements,
                                           const WebPageLimits &limits);
// What a page whose selectors take too long to match fails with.
extern const char *const styleWorkRefusal;

// What a page whose floats pass maximumFloatWork fails with.
extern const char *const floatWorkRefusal;

// What a page whose nested tables pass maximumTableLayoutWork fails with.
std::string tableWorkRefusal();

} // namespace platform::web
