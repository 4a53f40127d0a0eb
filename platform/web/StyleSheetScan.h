// What litehtml spends on reading a style sheet and applying it, read from the sheet's text in
// one linear pass before litehtml sees it. litehtml reads a selector in time and memory that
// grow with the square of its compound selectors and combinators, keeps about a kilobyte for
// each of them, reads the argument of a functional pseudo-class (:not(...)) anew for every
// element it tests (within one another, in time that grows with the square of their depth),
// reads a rule's declarations again for every selector of the rule's list and keeps each copy,
// and applies a rule's declarations anew to every element it matches.
//
// litehtml is never given a comment: the web view takes them out first (styleSheetWithoutComments).
// How litehtml splits the rest was measured, not taken from its source. Past spaces, tabs and
// line ends (no other white space), an "@" begins an at-rule, which runs to the first ";" or,
// from a "{" before that, to the "}" that closes it; an @media block is read as a sheet of its
// own, from after its "{" to the at-rule's last "}". Any other rule's selectors run to the first
// "{" and its declarations from there to the first "}"; but where a "}" comes first, litehtml
// takes the declarations to the end of the sheet and reads the selectors again from after that
// "}", once for every such "}" (100,000 of them before one rule take 37 s and five gigabytes).
// Quotes and backslashes keep neither "{" nor "}" from opening and closing blocks; a rule's
// selector list splits at every comma outside double quotes; a selector splits at white space
// and the combinators > + ~ outside parentheses and brackets. Where the scan cannot be sure it
// reads as litehtml does, it reads so as to count more, never less: any at-rule's block is read
// as @media's is, a selector's parts are counted inside parentheses and brackets too, and a
// reading again counts as much as the first reading.
#pragma once

#include "platform/web/GeneratedText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

struct StyleSheetScan {
    // Blocks of any kind (each "{").
    std::size_t blocks = 0;
    // What its selectors make litehtml do for every element it matches them against: each
    // compound selector and combinator counts one, each byte inside a functional pseudo-class's
    // parentheses five (litehtml reads a :not's argument again for each element, some five times
    // as slow as matching a part), and the functional pseudo-classes of a selector the square of
    // their number.
    std::uint64_t selectorParts = 0;
    // Of the selector with the most: compound selectors and combinators ("div > p" has three),
    // and functional pseudo-classes (each "(", nested or not).
    std::uint64_t mostCompoundsAndCombinators = 0;
    std::uint64_t mostFunctions = 0;
    // The bytes litehtml reads: the sheet's own, its rules' declarations once more for every
    // selector of their list, and for each @import the cost of finding and reading another
    // sheet.
    std::uint64_t bytesRead = 0;
    // Every rule's selectors, each with what it asks of the element itself, and the bytes its
    // declarations give (with the cost of a match) each element a selector matches.
    std::vector<GeneratedTextRule> declarations;
};

// What one @import costs litehtml, as bytes read: the address resolved, another sheet found.
inline constexpr std::uint64_t importCostBytes = 256;
// What applying a rule to an element costs litehtml beyond its declarations, as bytes of them.
inline constexpr std::uint64_t matchCostBytes = 8;

// The sheet as litehtml is to read it: every comment made one space, and a comment that nothing
// closes left out with all after it, as browsers read one (it runs to the end of the sheet).
// litehtml takes comments out itself, but goes round for ever over some that nothing closes
// ("x/*"), and leaves others' text in.
std::string styleSheetWithoutComments(std::string_view css);

// What litehtml spends on the sheet, once its comments are out.
StyleSheetScan scanStyleSheet(std::string_view css);

// The bytes of declarations the rules give the page's elements, each as many times as there may
// be elements their selectors match.
std::uint64_t appliedDeclarationBytes(const std::vector<GeneratedTextRule> &rules,
                                      const ElementCounts &elements);

// The ancestors and siblings litehtml may go through again in matching the rules' selectors to
// the page's elements: for every element a selector's last compound matches, every way of
// taking, for each descendant combinator, an ancestor (and for each general sibling one, an
// earlier sibling) that may match one of its other compounds. litehtml goes back over them all
// when a compound further left fails: "span div div div div div p" over 100 nested divisions
// takes 48 s, "span ~ p ~ p ~ p" over 300 paragraphs 6 s. Held at a quadrillion.
std::uint64_t selectorMatchingWork(const std::vector<GeneratedTextRule> &rules,
                                   const ElementCounts &elements);

} // namespace platform::web
