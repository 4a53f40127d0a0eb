// The sheet is walked as litehtml's style sheet parser walks it (its rules, its at-rules, an
// @media block as a sheet of its own) and each declaration is read by litehtml's own style class,
// which splits the shorthands: what the filter judges is what litehtml would store.
#include "platform/web/ColourDeclarationFilter.h"

#include "platform/web/LitehtmlColourReading.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <vector>

namespace platform::web {
namespace {

// The properties litehtml takes colours from, as it stores them.
constexpr const char *colourProperties[] = {"color",
                                            "background-color",
                                            "border-left-color",
                                            "border-right-color",
                                            "border-top-color",
                                            "border-bottom-color"};

// The declarations litehtml stores one of those from: the properties and their shorthands.
constexpr std::string_view colourDeclarations[] = {"color",
                                                   "background-color",
                                                   "border-left-color",
                                                   "border-right-color",
                                                   "border-top-color",
                                                   "border-bottom-color",
                                                   "background",
                                                   "border",
                                                   "border-left",
                                                   "border-right",
                                                   "border-top",
                                                   "border-bottom",
                                                   "border-color"};

bool isLitehtmlSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

char lowerAsciiLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether litehtml takes a colour from the declaration, by its property's name (before the
// first ":", trimmed and in lower case as litehtml takes it).
bool namesColour(std::string_view declaration) {
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string_view name = declaration.substr(0, colon);
    while (!name.empty() && isLitehtmlSpace(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && isLitehtmlSpace(name.back())) {
        name.remove_suffix(1);
    }
    return std::any_of(std::begin(colourDeclarations), std::end(colourDeclarations),
                       [name](std::string_view colourName) {
                           return name.size() == colourName.size() &&
                                  std::equal(
                                      name.begin(), name.end(), colourName.begin(),
                                      [](char a, char b) { return lowerAsciiLetter(a) == b; });
                       });
}

// Whether litehtml would misread a colour the declaration gives. Read by litehtml's style class
// on its own: no element, so var() stays as written (and counts as the element's to decide).
bool misreadsColour(std::string_view declaration) {
    litehtml::style read;
    read.add(std::string(declaration).c_str(), nullptr, nullptr);
    return std::any_of(
        std::begin(colourProperties), std::end(colourProperties), [&read](const char *property) {
            const char *value = read.get_property(property);
            return value != nullptr && litehtmlReadingOf(value) == ColourReading::misread;
        });
}

bool isCssWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The declaration with each word of its value that begins with "#" or "rgb" (outside
// parentheses) spelt for the container; none when there is no such word.
std::optional<std::string> declarationSpelledForContainer(std::string_view declaration,
                                                          std::size_t valueStart) {
    std::string spelled(declaration.substr(0, valueStart));
    bool changed = false;
    int depth = 0;
    std::size_t at = valueStart;
    while (at < declaration.size()) {
        std::size_t wordEnd = at;
        const int depthAtWord = depth;
        while (wordEnd < declaration.size() &&
               (depth > 0 || !isCssWhiteSpace(declaration[wordEnd]))) {
            depth += declaration[wordEnd] == '('                ? 1
                     : declaration[wordEnd] == ')' && depth > 0 ? -1
                                                                : 0;
            ++wordEnd;
        }
        const std::string_view word = declaration.substr(at, wordEnd - at);
        const std::optional<std::string> other =
            depthAtWord == 0 ? spelledForContainer(word) : std::nullopt;
        spelled += other ? *other : std::string(word);
        changed = changed || other.has_value();
        for (at = wordEnd; at < declaration.size() && isCssWhiteSpace(declaration[at]); ++at) {
            spelled += declaration[at];
        }
    }
    return changed ? std::optional(std::move(spelled)) : std::nullopt;
}

enum class Giving { asItIs, respelled, leftOut };

// How litehtml is to be given a declaration: as it is, unless it would misread a colour of it;
// then spelt for the container when that mends it (into `spelled`), else not at all.
Giving givingOf(std::string_view declaration, std::string &spelled) {
    if (!namesColour(declaration) || !misreadsColour(declaration)) {
        return Giving::asItIs;
    }
    std::optional<std::string> other =
        declarationSpelledForContainer(declaration, declaration.find(':') + 1);
    if (other && !misreadsColour(*other)) {
        spelled = std::move(*other);
        return Giving::respelled;
    }
    return Giving::leftOut;
}

// Adds the declarations in [begin, end) of the text to the result, but those litehtml would
// misread a colour of. They are split as litehtml splits them: at each ";", where a quote
// (either kind) runs to the next quote of its kind, or to the end.
class DeclarationFilter {
public:
    explicit DeclarationFilter(std::string_view text) : _text(text) {
        _result.reserve(text.size());
    }

    void declarations(std::size_t begin, std::size_t end) {
        std::size_t start = begin;
        while (start < end) {
            bool quoted = false;
            std::size_t stop = start;
            while (stop < end && _text[stop] != ';') {
                if (_text[stop] == '"' || _text[stop] == '\'') {
                    quoted = true;
                    const std::size_t closing = _text.find(_text[stop], stop + 1);
                    stop = closing < end ? closing : end;
                    if (stop == end) {
                        break;
                    }
                }
                ++stop;
            }
            const std::string_view declaration = _text.substr(start, stop - start);
            std::string spelled;
            const Giving giving =
                quoted || declaration.find_first_of("{}") != std::string_view::npos
                    ? Giving::asItIs
                    : givingOf(declaration, spelled);
            if (giving != Giving::asItIs) {
                replace(start, stop, spelled);
            }
            start = stop + 1;
        }
    }

    // The text with what was dropped left out.
    std::string result() && {
        _result.append(_text.substr(_kept));
        return std::move(_result);
    }

protected:
    std::string_view _text;

private:
    // Made in the order of the text.
    void replace(std::size_t begin, std::size_t end, const std::string &by) {
        _result.append(_text.substr(_kept, begin - _kept));
        _result.append(by);
        _kept = end;
    }

    std::string _result;
    // Where the text not yet added to the result begins.
    std::size_t _kept = 0;
};

// Where one character lies in the text, in order, for the first and last in a stretch.
class CharacterPlaces {
public:
    CharacterPlaces(std::string_view text, char c) {
        for (std::size_t at = text.find(c); at != std::string_view::npos;
             at = text.find(c, at + 1)) {
            _at.push_back(at);
        }
    }

    // The first in [from, to), or npos.
    std::size_t firstIn(std::size_t from, std::size_t to) const {
        const auto found = std::lower_bound(_at.begin(), _at.end(), from);
        return found != _at.end() && *found < to ? *found : std::string_view::npos;
    }

    // The last in [from, to), or npos.
    std::size_t lastIn(std::size_t from, std::size_t to) const {
        const auto after = std::lower_bound(_at.begin(), _at.end(), to);
        return after != _at.begin() && *(after - 1) >= from ? *(after - 1) : std::string_view::npos;
    }

    // Which of them lies at the place (one must).
    std::size_t indexOf(std::size_t at) const {
        return static_cast<std::size_t>(std::lower_bound(_at.begin(), _at.end(), at) - _at.begin());
    }

    std::size_t size() const { return _at.size(); }

private:
    std::vector<std::size_t> _at;
};

class StyleSheetFilter : public DeclarationFilter {
public:
    explicit StyleSheetFilter(std::string_view text)
        : DeclarationFilter(text), _opens(text, '{'), _closes(text, '}'), _semicolons(text, ';'),
          _closeOf(_opens.size(), std::string_view::npos) {
        // Each "{" with the "}" that closes it, as litehtml pairs them (find_close_bracket):
        // braces nest, quotes count for nothing.
        std::vector<std::size_t> open;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '{') {
                open.push_back(_opens.indexOf(at));
            } else if (text[at] == '}' && !open.empty()) {
                _closeOf[open.back()] = at;
                open.pop_back();
            }
        }
    }

    // The rules and at-rules of [begin, end), read as a sheet of its own as litehtml reads one
    // (css::parse_stylesheet).
    void sheet(std::size_t begin, std::size_t end) {
        std::size_t at = skipSpaces(begin, end);
        while (at < end) {
            while (at < end && _text[at] == '@') {
                at = atRule(at, end);
            }
            if (at >= end) {
                return;
            }
            const std::size_t open = _opens.firstIn(at, end);
            const std::size_t close = _closes.firstIn(at, end);
            // With a "}" before the "{", litehtml reads the text after the "{" as the rule's
            // declarations and again as what follows the "}": the same text as declarations and
            // as selectors.
            if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
                return;
            }
            declarations(open + 1, close);
            at = skipSpaces(close + 1, end);
        }
    }

private:
    std::size_t skipSpaces(std::size_t at, std::size_t end) const {
        while (at < end && isLitehtmlSpace(_text[at])) {
            ++at;
        }
        return at;
    }

    // An at-rule runs to its first ";", or from a "{" before that to the "}" closing it (to the
    // end when none does). An @media block's text, from after the "{" to the at-rule's last "}",
    // is a sheet of its own; litehtml reads no other block. Where the next rule begins.
    std::size_t atRule(std::size_t start, std::size_t end) {
        const std::size_t open = _opens.firstIn(start, end);
        const std::size_t semicolon = _semicolons.firstIn(start, end);
        if (open == std::string_view::npos && semicolon == std::string_view::npos) {
            return end;
        }
        if (semicolon < open) {
            return skipSpaces(semicolon + 1, end);
        }
        std::size_t close = _closeOf[_opens.indexOf(open)];
        close = close < end ? close : std::string_view::npos;
        const std::size_t atRuleEnd = close == std::string_view::npos ? end : close + 1;
        if (isMedia(start, end)) {
            const std::size_t last = _closes.lastIn(start, atRuleEnd);
            sheet(open + 1, last != std::string_view::npos && last > open ? last : atRuleEnd);
        }
        return close == std::string_view::npos ? end : skipSpaces(close + 1, end);
    }

    // litehtml takes any at-rule whose first six letters are these, in any case, for @media.
    bool isMedia(std::size_t start, std::size_t end) const {
        constexpr std::string_view media = "@media";
        return end - start >= media.size() &&
               std::equal(media.begin(), media.end(), _text.begin() + start,
                          [](char a, char b) { return a == lowerAsciiLetter(b); });
    }

    CharacterPlaces _opens;
    CharacterPlaces _closes;
    CharacterPlaces _semicolons;
    // For each "{" in order, the "}" that closes it (npos when none does).
    std::vector<std::size_t> _closeOf;
};

} // namespace

std::string withReadableColours(std::string_view styleSheet) {
    if (styleSheet.find("/*") != std::string_view::npos) {
        return std::string(styleSheet);
    }
    StyleSheetFilter filter(styleSheet);
    filter.sheet(0, styleSheet.size());
    return std::move(filter).result();
}

std::string declarationsWithReadableColours(std::string_view declarations) {
    DeclarationFilter filter(declarations);
    filter.declarations(0, declarations.size());
    return std::move(filter).result();
}

} // namespace platform::web
