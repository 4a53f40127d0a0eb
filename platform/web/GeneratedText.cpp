// One linear pass over the style sheet: rule by rule (inside @media and the like as well), the
// selectors of each that make a :before or :after, and the content it gives them.
#include "platform/web/GeneratedText.h"

#include "platform/web/HeldCount.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace platform::web {
namespace {

// Each byte is lowered on its own, so the result is exactly as long as the text; readContent
// relies on that to read a lowered copy at the same indices as the original.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Where the string or comment that starts at `at` ends (its last character), or the text's end.
std::size_t endOfQuoted(std::string_view text, std::size_t at) {
    const char quote = text[at];
    if (quote == '/') {
        const std::size_t end = text.find("*/", at + 2);
        return end == std::string_view::npos ? text.size() - 1 : end + 1;
    }
    // A backslash skips the character after it, so an escaped quote does not end the string.
    for (std::size_t index = at + 1; index < text.size(); ++index) {
        if (text[index] == '\\') {
            ++index;
        } else if (text[index] == quote) {
            return index;
        }
    }
    return text.size() - 1;
}

bool startsQuoted(std::string_view text, std::size_t at) {
    return text[at] == '"' || text[at] == '\'' ||
           (text[at] == '/' && at + 1 < text.size() && text[at + 1] == '*');
}

// Calls visit with the index of every character at depth 0: outside strings, comments,
// brackets and parentheses.
template <typename Visit> void forEachAtTopLevel(std::string_view text, Visit visit) {
    // Both bracket kinds share one depth, and a closing one with nothing open is visited like any
    // other character.
    int depth = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (startsQuoted(text, at)) {
            at = endOfQuoted(text, at);
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
        } else if (depth == 0) {
            visit(at);
        }
    }
}

// The pieces of text separated at depth 0 by the separator.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // There is always at least one piece: the text after the last separator, which is empty when
    // the text is empty or ends with the separator.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    forEachAtTopLevel(text, [&](std::size_t at) {
        if (text[at] == separator) {
            parts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    });
    parts.push_back(text.substr(start));
    return parts;
}

// Backslashes and bytes from 0x80 up count as name characters, so escapes and UTF-8 sequences stay
// inside one name.
bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '\\' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Advances at past the name; the name is empty when at stands on no name character.
std::string nameAt(std::string_view text, std::size_t &at) {
    const std::size_t start = at;
    while (at < text.size() && isNameCharacter(text[at])) {
        ++at;
    }
    return std::string(text.substr(start, at - start));
}

// The runs of white space and of other characters in the text; an escape may stand for a
// space, so it may begin and end runs of its own.
std::uint64_t piecesOf(std::string_view text) {
    // For example, "a b" gives three runs (word, space, word). Each backslash adds two more, for
    // the runs its escape may split off.
    std::uint64_t runs = 0;
    bool inSpace = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool space = isSpace(text[index]);
        if (index == 0 || space != inSpace) {
            ++runs;
        }
        runs += text[index] == '\\' ? 2 : 0;
        inSpace = space;
    }
    return runs;
}

// The text the declarations give as content.
void readContent(std::string_view declarations, GeneratedTextRule &rule) {
    // Declarations are split only at top-level semicolons, so a ";" inside a quoted content string
    // does not cut it.
    for (const std::string_view declaration : split(declarations, ';')) {
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos ||
            lowerCase(trimmed(declaration.substr(0, colon))) != "content") {
            continue;
        }
        const std::string_view value = declaration.substr(colon + 1);
        // The lowered copy is read at the same indices as value, so the keywords match in any
        // case.
        const std::string lower = lowerCase(value);
        for (std::size_t at = 0; at < value.size(); ++at) {
            // Each string adds its bytes between the quotes and its runs, and at jumps to its
            // closing quote.
            if (value[at] == '"' || value[at] == '\'') {
                const std::size_t end = endOfQuoted(value, at);
                const std::string_view text = value.substr(at + 1, end - at - 1);
                rule.bytes += text.size();
                rule.pieces += piecesOf(text);
                at = end;
            } else if (lower.compare(at, 5, "attr(") == 0) {
                ++rule.attributes;
            } else if (lower.compare(at, 7, "counter") == 0) {
                // A number, or numbers joined by the string given (counted as a string).
                rule.bytes += 16;
                rule.pieces += 1;
                // Moving on six lets the loop's own ++ land just past "counter"; a separator
                // string inside counters() is then read as a string of its own.
                at += 6;
            }
        }
    }
}

// Where the block that starts after `at` ends: its closing brace, or the text's end.
std::size_t endOfBlock(std::string_view css, std::size_t at) {
    // Depth starts at one for the brace the caller has already passed; braces inside strings and
    // comments are skipped.
    int depth = 1;
    for (; at < css.size(); ++at) {
        if (startsQuoted(css, at)) {
            at = endOfQuoted(css, at);
        } else if (css[at] == '{') {
            ++depth;
        } else if (css[at] == '}' && --depth == 0) {
            return at;
        }
    }
    return css.size();
}

} // namespace

std::vector<GeneratedTextRule> generatedTextRules(std::string_view css) {
    std::vector<GeneratedTextRule> rules;
    // prelude marks where the current selector list or at-rule head begins: after the last "{",
    // "}" or ";" met at this level.
    std::size_t prelude = 0;
    for (std::size_t at = 0; at < css.size(); ++at) {
        const char c = css[at];
        if (startsQuoted(css, at)) {
            at = endOfQuoted(css, at);
        } else if (c == '{') {
            // The head is lowered, so the subjects read from it are in lower case, like the keys
            // of ElementCounts.
            const std::string head = lowerCase(trimmed(css.substr(prelude, at - prelude)));
            if (head.starts_with('@')) {
                // The rules of @media and the like lie inside.
                prelude = at + 1;
                continue;
            }
            const std::size_t end = endOfBlock(css, at + 1);
            GeneratedTextRule rule;
            for (const std::string_view selector : split(head, ',')) {
                // This is a plain substring test, so "::before" and "::after" count too.
                if (selector.find(":before") != std::string_view::npos ||
                    selector.find(":after") != std::string_view::npos) {
                    rule.subjects.push_back(subjectOf(trimmed(selector)));
                }
            }
            if (!rule.subjects.empty()) {
                // This is the block's text without its braces; when the sheet ends unclosed, end
                // is the sheet's size.
                readContent(css.substr(at + 1, std::min(end, css.size()) - at - 1), rule);
                // A rule whose content gives no text and no attr() is dropped.
                if (rule.bytes > 0 || rule.attributes > 0) {
                    rules.push_back(std::move(rule));
                }
            }
            // The loop's ++ then steps past the closing brace.
            at = end;
            prelude = end + 1;
        } else if (c == '}' || c == ';') {
            prelude = at + 1;
        }
    }
    return rules;
}

GeneratedTextRule::Subject subjectOf(std::string_view selector) {
    std::size_t start = 0;
    // The compound starts after the last top-level space or combinator: "ul > li.item:before"
    // gives "li.item:before". The caller trims the selector, so a trailing space does not leave it
    // empty.
    forEachAtTopLevel(selector, [&](std::size_t at) {
        const char c = selector[at];
        if (isSpace(c) || c == '>' || c == '+' || c == '~') {
            start = at + 1;
        }
    });
    const std::string_view compound = selector.substr(start);
    GeneratedTextRule::Subject subject;
    std::size_t at = 0;
    subject.name = nameAt(compound, at);
    while (at < compound.size()) {
        const char c = compound[at++];
        if (c == '#') {
            subject.id = nameAt(compound, at);
        } else if (c == '.') {
            subject.classes.push_back(nameAt(compound, at));
        } else if (c == '[' || c == '(') {
            const char close = c == '[' ? ']' : ')';
            int inner = 1;
            for (; at < compound.size() && inner > 0; ++at) {
                inner += compound[at] == c ? 1 : compound[at] == close ? -1 : 0;
            }
        }
        // Anything else (the pseudo-classes and elements, *) asks nothing more of the name.
    }
    return subject;
}

void ElementCounts::add(std::string_view name, std::string_view id,
                        std::string_view classAttribute) {
    ++all;
    ++names[lowerCase(name)];
    if (!id.empty()) {
        ++ids[lowerCase(id)];
    }
    // The set counts each class once per element, so class="a a" adds one to a.
    std::set<std::string> own;
    for (std::size_t at = 0; at < classAttribute.size();) {
        while (at < classAttribute.size() && isSpace(classAttribute[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < classAttribute.size() && !isSpace(classAttribute[at])) {
            ++at;
        }
        if (at > start) {
            own.insert(lowerCase(classAttribute.substr(start, at - start)));
        }
    }
    for (const std::string &name : own) {
        ++classes[name];
    }
}

std::uint64_t ElementCounts::mayMatch(const GeneratedTextRule::Subject &subject) const {
    // A required compound that no element can match makes the whole selector match none.
    for (const GeneratedTextRule::Subject &required : subject.required) {
        if (mayMatch(required) == 0) {
            return 0;
        }
    }
    return mayBeTried(subject);
}

std::uint64_t ElementCounts::mayBeTried(const GeneratedTextRule::Subject &subject) const {
    const auto countIn = [](const std::map<std::string, std::uint64_t, std::less<>> &counts,
                            const std::string &key) {
        const auto found = counts.find(key);
        return found != counts.end() ? found->second : 0;
    };
    // Each part the subject asks for bounds the count by that part's total, and an unseen key
    // gives zero. For example, li on 40 elements and class item on 5 give 5; an empty subject
    // gives all.
    std::uint64_t matches = all;
    if (!subject.name.empty()) {
        matches = std::min(matches, countIn(names, subject.name));
    }
    if (!subject.id.empty()) {
        matches = std::min(matches, countIn(ids, subject.id));
    }
    for (const std::string &name : subject.classes) {
        matches = std::min(matches, countIn(classes, name));
    }
    return matches;
}

GeneratedText generatedTextFor(const std::vector<GeneratedTextRule> &rules,
                               const ElementCounts &elements) {
    GeneratedText made;
    for (const GeneratedTextRule &rule : rules) {
        // An attribute's text has no more words and spaces than bytes.
        const std::uint64_t copied = heldTimes(rule.attributes, elements.longestAttribute);
        // copied is the most text the rule's attr() calls can give, added to both bytes and
        // pieces.
        for (const GeneratedTextRule::Subject &subject : rule.subjects) {
            const std::uint64_t matches = elements.mayMatch(subject);
            const std::uint64_t times = heldTimes(matches, rule.reads);
            // For example, 3 bytes, 1 piece, one attr() with a longest attribute of 20, 10 matches
            // and one read add (3+20)*10 = 230 bytes and (1+20)*10 = 210 pieces. Every step is
            // held at mostCounted.
            made.bytes = heldPlus(made.bytes, heldTimes(heldPlus(rule.bytes, copied), times));
            made.pieces = heldPlus(made.pieces, heldTimes(heldPlus(rule.pieces, copied), times));
        }
    }
    return made;
}

} // namespace platform::web
