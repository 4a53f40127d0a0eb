// The text style sheets make for elements: the content of :before and :after, which litehtml
// builds anew for every element a rule applies to, an element of its own for each word and
// each space. A style sheet of a few kilobytes may so make gigabytes of text and millions of
// elements. What each rule makes is read from the sheet here, and how many elements it may
// apply to from the page's elements: those of the name, id and classes its selector asks of
// the element itself (anything else it asks only makes them fewer).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

struct GeneratedTextRule {
    // What one selector of the rule asks of the element itself; empty parts ask nothing.
    struct Subject {
        std::string name;
        std::string id;
        std::vector<std::string> classes;
        // What the selector's other compounds ask of the elements around: where no element is
        // such, the selector matches none.
        std::vector<Subject> required;
        // Whether some other compound may match any element (it asks for no name, id or class,
        // or the selector cannot be read for sure).
        bool othersMayMatchAny = true;
        // Its descendant and general sibling combinators: litehtml tries every ancestor or
        // earlier sibling for each, and from each that matches, again for the next.
        std::uint64_t descendantSteps = 0;
        std::uint64_t siblingSteps = 0;
    };
    // The selectors of the rule that make a :before or :after.
    std::vector<Subject> subjects;
    // The text of its content, as written (escapes make no more than they take): its bytes,
    // its words and the spaces between them, and the attributes it copies (attr()), each of
    // which may be as long as the page's longest.
    std::uint64_t bytes = 0;
    std::uint64_t pieces = 0;
    std::uint64_t attributes = 0;
    // How many times litehtml reads the rule's selectors, each time making them anew (a "}"
    // before a rule's selectors makes it read them again from there).
    std::uint64_t reads = 1;
};

// The rules of the style sheet that make text for a :before or :after.
std::vector<GeneratedTextRule> generatedTextRules(std::string_view css);

// What the last compound of a selector (in lower case) asks of the element itself.
GeneratedTextRule::Subject subjectOf(std::string_view selector);

// How many of a page's elements have each name, id and class (all lower case: a subject
// matches at least those it matches in any case), and its longest attribute value.
struct ElementCounts {
    std::uint64_t all = 0;
    std::map<std::string, std::uint64_t, std::less<>> names;
    std::map<std::string, std::uint64_t, std::less<>> ids;
    std::map<std::string, std::uint64_t, std::less<>> classes;
    std::uint64_t longestAttribute = 0;
    // How deep elements nest, and the most children (elements, words and spaces) of one.
    std::uint64_t deepest = 0;
    std::uint64_t mostChildren = 0;

    void add(std::string_view name, std::string_view id, std::string_view classAttribute);
    // At most how many elements the subject matches.
    std::uint64_t mayMatch(const GeneratedTextRule::Subject &subject) const;
    // At most how many elements litehtml tries the rest of the selector on: those its last
    // compound matches, whatever the others ask.
    std::uint64_t mayBeTried(const GeneratedTextRule::Subject &subject) const;
};

// Text made: its bytes, and its words and spaces.
struct GeneratedText {
    std::uint64_t bytes = 0;
    std::uint64_t pieces = 0;

    GeneratedText &operator+=(const GeneratedText &more) {
        bytes += more.bytes;
        pieces += more.pieces;
        return *this;
    }
};

// At most the text the rules make for the page's elements.
GeneratedText generatedTextFor(const std::vector<GeneratedTextRule> &rules,
                               const ElementCounts &elements);

} // namespace platform::web
