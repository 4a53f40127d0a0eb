// The sheet is walked as litehtml's style sheet parser walks it (its rules, its at-rules, an
// @media block as a sheet of its own) and each declaration is read by litehtml's own style class,
// which splits the shorthands: what the filter judges is what litehtml would store.
#include "platform/web/ColourDeclarationFilter.h"

#include "platform/web/AsciiLowerCase.h"
#include "platform/web/CssWhiteSpace.h"
#include "platform/web/ImportConditions.h"
#include "platform/web/LitehtmlColourReading.h"
#include "platform/web/MediaQueryList.h"
#include "platform/web/OverflowForLitehtml.h"
#include "platform/web/ShorthandLonghands.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform::web {
namespace {

// How litehtml takes colours from a declaration (style::add_property): a property's whole value,
// each of up to four words (border-color), or the words it takes for colours among others.
enum class ColourWords { none, whole, eachWord, border, background };

constexpr std::pair<std::string_view, ColourWords> colourDeclarations[] = {
    {"color", ColourWords::whole},
    {"background-color", ColourWords::whole},
    {"border-left-color", ColourWords::whole},
    {"border-right-color", ColourWords::whole},
    {"border-top-color", ColourWords::whole},
    {"border-bottom-color", ColourWords::whole},
    {"border-color", ColourWords::eachWord},
    {"border", ColourWords::border},
    {"border-left", ColourWords::border},
    {"border-right", ColourWords::border},
    {"border-top", ColourWords::border},
    {"border-bottom", ColourWords::border},
    {"background", ColourWords::background}};

bool isLitehtmlSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isCssNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

std::string_view withoutLitehtmlSpaces(std::string_view text) {
    while (!text.empty() && isLitehtmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isLitehtmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// How litehtml takes colours from the declaration, by its property's name (before the first
// ":", trimmed and in lower case as litehtml takes it).
ColourWords colourWordsOf(std::string_view declaration) {
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) {
        return ColourWords::none;
    }
    const std::string_view name = withoutLitehtmlSpaces(declaration.substr(0, colon));
    for (const auto &[property, words] : colourDeclarations) {
        if (equalsInLowerCase(name, property)) {
            return words;
        }
    }
    return ColourWords::none;
}

bool isOneOfLitehtmls(std::string_view word, std::string_view list) {
    while (!list.empty()) {
        const std::size_t semicolon = list.find(';');
        if (list.substr(0, semicolon) == word) {
            return true;
        }
        list.remove_prefix(semicolon == std::string_view::npos ? list.size() : semicolon + 1);
    }
    return false;
}

// A word litehtml never takes for a colour in a border or a background: a length, a position,
// a style, a picture, and the other words of those shorthands.
bool isNeverAColour(std::string_view word, ColourWords words) {
    if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '.')) {
        return true;
    }
    if (words == ColourWords::border) {
        return isOneOfLitehtmls(word, border_style_strings);
    }
    return word.starts_with("url") || isOneOfLitehtmls(word, background_repeat_strings) ||
           isOneOfLitehtmls(word, background_attachment_strings) ||
           isOneOfLitehtmls(word, background_box_strings) ||
           isOneOfLitehtmls(word, "left;right;top;bottom;center");
}

// Whether every colour litehtml takes from the declaration surely reads as browsers read it,
// told from its words without litehtml's style class (which would cost more than litehtml's
// reading of the sheet): each word a colour that does, or one litehtml never takes for a
// colour. False where it cannot be told so (an "!", a quote, a word of neither kind).
bool surelyReadable(std::string_view declaration, ColourWords words) {
    const std::string_view value =
        withoutLitehtmlSpaces(declaration.substr(declaration.find(':') + 1));
    if (value.find_first_of("!\"'") != std::string_view::npos) {
        return false;
    }
    const auto reads = [](std::string_view colour) {
        return litehtmlReadingOf(colour) != ColourReading::misread;
    };
    if (words == ColourWords::whole) {
        return reads(value);
    }
    // Words as litehtml parts the value: at spaces (other white space stays in the word),
    // parentheses holding theirs in a border or a background.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= value.size(); ++at) {
        if (at < value.size() && (value[at] != ' ' || depth > 0)) {
            if (words != ColourWords::eachWord) {
                depth += value[at] == '(' ? 1 : value[at] == ')' && depth > 0 ? -1 : 0;
            }
            continue;
        }
        const std::string_view word = value.substr(start, at - start);
        start = at + 1;
        if (word.empty() || reads(word) ||
            (words != ColourWords::eachWord && isNeverAColour(word, words))) {
            continue;
        }
        return false;
    }
    return true;
}

// Whether litehtml would misread a colour the declaration gives. Read by litehtml's style class
// on its own: no element, so var() stays as written (and counts as the element's to decide).
bool misreadsColour(std::string_view declaration) {
    litehtml::style read;
    read.add(std::string(declaration).c_str(), nullptr, nullptr);
    return std::any_of(std::begin(litehtmlColourProperties), std::end(litehtmlColourProperties),
                       [&read](const char *property) {
                           const char *value = read.get_property(property);
                           return value != nullptr &&
                                  litehtmlReadingOf(value) == ColourReading::misread;
                       });
}

// The declaration with each word of its value that begins with "#" or "rgb" (outside
// parentheses; words as litehtml parts a shorthand, at white space) spelt for the container;
// none when there is no such word.
std::optional<std::string> declarationSpeltForContainer(std::string_view declaration,
                                                        std::size_t valueStart) {
    std::string spelt(declaration.substr(0, valueStart));
    bool changed = false;
    int depth = 0;
    std::size_t at = valueStart;
    while (at < declaration.size()) {
        std::size_t wordEnd = at;
        const int depthAtWord = depth;
        while (wordEnd < declaration.size() &&
               (depth > 0 || !isLitehtmlSpace(declaration[wordEnd]))) {
            depth += declaration[wordEnd] == '('                ? 1
                     : declaration[wordEnd] == ')' && depth > 0 ? -1
                                                                : 0;
            ++wordEnd;
        }
        const std::string_view word = declaration.substr(at, wordEnd - at);
        const std::optional<std::string> other =
            depthAtWord == 0 ? speltForContainer(word) : std::nullopt;
        spelt += other ? *other : std::string(word);
        changed = changed || other.has_value();
        for (at = wordEnd; at < declaration.size() && isLitehtmlSpace(declaration[at]); ++at) {
            spelt += declaration[at];
        }
    }
    return changed ? std::optional(std::move(spelt)) : std::nullopt;
}

// Whether litehtml parts the shorthand's value into the words a browser does, so that only a
// colour of it may be misread: at spaces alone (a tab or a line break outside parentheses stays
// inside litehtml's word, as does the form feed of a colour spelt for the container); in a
// background with no size after a "/", one repeat and at most two words of the position (litehtml
// reads two); in border-color with no space inside parentheses (litehtml parts rgb(1, 2, 3) there).
bool litehtmlPartsAlike(std::string_view value, ColourWords words) {
    int depth = 0;
    int repeats = 0;
    int positions = 0;
    std::size_t wordStart = 0;
    for (std::size_t at = 0; at <= value.size(); ++at) {
        const char c = at < value.size() ? value[at] : ' ';
        depth += c == '(' ? 1 : c == ')' && depth > 0 ? -1 : 0;
        if (depth > 0 || c == ')') {
            if (words == ColourWords::eachWord && isCssSpace(c)) {
                return false;
            }
            continue;
        }
        // A form feed before a word's "#" is a colour spelt for the container.
        const bool speltForContainer = c == '\f' && (at == 0 || value[at - 1] == ' ') &&
                                       at + 1 < value.size() && value[at + 1] == '#';
        if (isCssSpace(c) && c != ' ' && !speltForContainer) {
            return false;
        }
        if (words == ColourWords::background && c == '/') {
            return false;
        }
        if (c != ' ') {
            continue;
        }
        const std::string_view word = value.substr(wordStart, at - wordStart);
        wordStart = at + 1;
        if (words == ColourWords::background && !word.empty()) {
            repeats += isOneOfLitehtmls(word, background_repeat_strings) ? 1 : 0;
            positions +=
                isOneOfLitehtmls(word, "left;right;top;bottom;center") ||
                        std::string_view("0123456789+-.").find(word[0]) != std::string_view::npos
                    ? 1
                    : 0;
        }
    }
    return repeats <= 1 && positions <= 2;
}

// The declaration as another reader (ShorthandLonghands, OverflowForLitehtml) gives it for the
// property's name in lower case and the value, with the white space around the declaration kept;
// none where the reader gives none.
std::optional<std::string> givenInstead(std::string_view declaration, std::size_t valueStart,
                                        std::optional<std::string> (*reader)(std::string_view,
                                                                             std::string_view)) {
    const std::string_view written = declaration.substr(0, valueStart - 1);
    std::optional<std::string> given =
        reader(inAsciiLowerCase(withoutLitehtmlSpaces(written)), declaration.substr(valueStart));
    if (!given) {
        return std::nullopt;
    }
    if (given->empty()) {
        return given;
    }
    const std::size_t before = written.find_first_not_of(" \n\r\t");
    const std::size_t after = declaration.find_last_not_of(" \n\r\t") + 1;
    return std::string(declaration.substr(0, before)) + *given +
           std::string(declaration.substr(after));
}

enum class Giving { asItIs, rewritten, leftOut };

// How litehtml is to be given a declaration: as it is, unless it would misread a colour of it
// or part a shorthand otherwise than a browser; then spelt for the container where that mends
// it, or a shorthand as longhands (into `rewritten`), else not at all, as a browser leaves out
// a declaration it cannot read. An overflow's is given as litehtml reads it alike
// (OverflowForLitehtml), or not at all.
Giving givingOf(std::string_view declaration, std::string &rewritten) {
    const ColourWords words = colourWordsOf(declaration);
    const std::size_t valueStart = declaration.find(':') + 1;
    if (words == ColourWords::none) {
        std::optional<std::string> overflow =
            valueStart == 0 ? std::nullopt
                            : givenInstead(declaration, valueStart, overflowForLitehtml);
        if (!overflow) {
            return Giving::asItIs;
        }
        rewritten = std::move(*overflow);
        return rewritten.empty() ? Giving::leftOut : Giving::rewritten;
    }
    const bool partsAlike =
        words == ColourWords::whole ||
        litehtmlPartsAlike(withoutLitehtmlSpaces(declaration.substr(valueStart)), words);
    const auto coloursRead = [words](std::string_view given) {
        return surelyReadable(given, words) || !misreadsColour(given);
    };
    if (partsAlike && coloursRead(declaration)) {
        return Giving::asItIs;
    }
    if (partsAlike) {
        std::optional<std::string> other = declarationSpeltForContainer(declaration, valueStart);
        if (other && coloursRead(*other)) {
            rewritten = std::move(*other);
            return Giving::rewritten;
        }
    }
    if (words != ColourWords::whole) {
        if (std::optional<std::string> longhands =
                givenInstead(declaration, valueStart, longhandsForLitehtml)) {
            rewritten = std::move(*longhands);
            return Giving::rewritten;
        }
    }
    // A shorthand litehtml parts otherwise but whose colours it reads, which no browser reads
    // (or only with var()): as it was.
    return !partsAlike && coloursRead(declaration) ? Giving::asItIs : Giving::leftOut;
}

// Adds the declarations in [begin, end) of the text to the result, those litehtml would misread
// a colour of spelt for the container or left out. They are split as litehtml splits them: at
// each ";", where a quote (either kind) runs to the next quote of its kind, or to the end; so
// changing one changes none of the others. In a sheet a declaration holding a "{" stays as it is:
// litehtml counts it in pairing an at-rule's braces.
class DeclarationFilter {
public:
    explicit DeclarationFilter(std::string_view text) : _text(text) {
        _result.reserve(text.size());
    }

    void declarations(std::size_t begin, std::size_t end, bool inSheet) {
        std::size_t start = begin;
        while (start < end) {
            std::size_t stop = start;
            while (stop < end && _text[stop] != ';') {
                if (_text[stop] == '"' || _text[stop] == '\'') {
                    const std::size_t closing = _text.find(_text[stop], stop + 1);
                    stop = closing < end ? closing : end;
                    if (stop == end) {
                        break;
                    }
                }
                ++stop;
            }
            const std::string_view declaration = _text.substr(start, stop - start);
            std::string spelt;
            const Giving giving = inSheet && declaration.find('{') != std::string_view::npos
                                      ? Giving::asItIs
                                      : givingOf(declaration, spelt);
            if (giving != Giving::asItIs) {
                replace(start, stop, spelt);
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
    // Made in the order of the text.
    void replace(std::size_t begin, std::size_t end, const std::string &by) {
        _result.append(_text.substr(_kept, begin - _kept));
        _result.append(by);
        _kept = end;
    }

    std::string_view _text;

private:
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
        std::size_t opens = 0;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '{') {
                open.push_back(opens++);
            } else if (text[at] == '}' && !open.empty()) {
                _closeOf[open.back()] = at;
                open.pop_back();
            }
        }
    }

    // The sheet as litehtml reads one (css::parse_stylesheet): its rules in order, and each
    // @media block's text as a sheet of its own where the at-rule stands. The stretches still
    // to read wait on a stack, innermost last, however deep the blocks lie.
    void sheet() {
        std::vector<Stretch> stretches{{skipSpaces(0, _text.size()), _text.size()}};
        while (!stretches.empty()) {
            Stretch &stretch = stretches.back();
            if (stretch.at >= stretch.end) {
                stretches.pop_back();
            } else if (_text[stretch.at] == '@') {
                if (const std::optional<Stretch> block = atRule(stretch)) {
                    stretches.push_back(*block);
                }
            } else if (!rule(stretch)) {
                stretches.pop_back();
            }
        }
    }

private:
    // Text read as a sheet: the whole, or an @media block's. `at` is where its next rule or
    // at-rule begins.
    struct Stretch {
        std::size_t at;
        std::size_t end;
    };

    std::size_t skipSpaces(std::size_t at, std::size_t end) const {
        while (at < end && isLitehtmlSpace(_text[at])) {
            ++at;
        }
        return at;
    }

    // A rule's declarations run from its first "{" to the first "}". False where litehtml's
    // reading of the stretch can no longer be followed: with a "}" before the "{", litehtml
    // reads the text after the "{" as the rule's declarations and again as what follows the "}",
    // the same text as declarations and as selectors.
    bool rule(Stretch &stretch) {
        const std::size_t open = _opens.firstIn(stretch.at, stretch.end);
        const std::size_t close = _closes.firstIn(stretch.at, stretch.end);
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            return false;
        }
        declarations(open + 1, close, true);
        stretch.at = skipSpaces(close + 1, stretch.end);
        return true;
    }

    // An at-rule runs to its first ";", or from a "{" before that to the "}" closing it (to the
    // end when none does). An @media block's text, from after the "{" to the at-rule's last "}",
    // is a sheet of its own, which this gives; litehtml reads no other block.
    std::optional<Stretch> atRule(Stretch &stretch) {
        const std::size_t start = stretch.at;
        const std::size_t end = stretch.end;
        const std::size_t open = _opens.firstIn(start, end);
        const std::size_t semicolon = _semicolons.firstIn(start, end);
        if (open == std::string_view::npos && semicolon == std::string_view::npos) {
            importedMedia(start, end);
            stretch.at = end;
            return std::nullopt;
        }
        if (semicolon < open) {
            importedMedia(start, semicolon);
            stretch.at = skipSpaces(semicolon + 1, end);
            return std::nullopt;
        }
        std::size_t close = _closeOf[_opens.indexOf(open)];
        close = close < end ? close : std::string_view::npos;
        const std::size_t atRuleEnd = close == std::string_view::npos ? end : close + 1;
        stretch.at = close == std::string_view::npos ? end : skipSpaces(close + 1, end);
        if (!isMedia(start, end)) {
            return std::nullopt;
        }
        mediaOfBlock(start, open);
        const std::size_t last = _closes.lastIn(start, atRuleEnd);
        const std::size_t blockEnd =
            last != std::string_view::npos && last > open ? last : atRuleEnd;
        return Stretch{skipSpaces(open + 1, blockEnd), blockEnd};
    }

    // An at-rule whose first six letters are these, in any case: litehtml reads those in lower
    // case as @media, and passes over the others' blocks (a browser reads @MEDIA as @media), so
    // that what is changed in those changes nothing litehtml reads.
    bool isMedia(std::size_t start, std::size_t end) const {
        constexpr std::string_view media = "@media";
        return end - start >= media.size() &&
               equalsInLowerCase(_text.substr(start, media.size()), media);
    }

    // The end of the at-rule's name, which begins at `start` with its "@".
    std::size_t atRuleNameEnd(std::size_t start, std::size_t end) const {
        std::size_t at = start + 1;
        while (at < end && (isCssNameCharacter(_text[at]) || _text[at] == '\\')) {
            at += _text[at] == '\\' ? 2 : 1;
        }
        return std::min(at, end);
    }

    // litehtml pairs the braces of the whole sheet, also a "}" that stands among media queries
    // where a sheet is broken (it never holds a "{": the first one ends the queries). So what
    // stands for the queries keeps each "}" of the text it replaces, in a query of its own that
    // matches nothing: `all, not all}`. `given` empty is no queries: all.
    static std::string keepingClosingBraces(std::string given, std::string_view replaced) {
        const auto braces = std::count(replaced.begin(), replaced.end(), '}');
        if (braces == 0) {
            return given;
        }
        if (given.empty()) {
            given = "all";
        }
        if (given != "not all") {
            given += ", not all";
        }
        given.append(static_cast<std::size_t>(braces), '}');
        return given;
    }

    // Media queries as a browser reads them, in words litehtml reads alike (MediaQueryList).
    // Given where they differ from what is written; none where they are the same.
    static std::optional<std::string> mediaForLitehtml(std::string_view written) {
        std::string given = mediaQueryListForLitehtml(written);
        if (withoutCssSpaces(written) == given) {
            return std::nullopt;
        }
        return given;
    }

    // litehtml reads the text from after "@media" (in that case) to the "{" as the block's media
    // queries, also where more of a name follows ("@mediafoo", an at-rule a browser does not
    // know and whose block it leaves out).
    void mediaOfBlock(std::size_t start, std::size_t open) {
        constexpr std::string_view media = "@media";
        if (_text.substr(start, media.size()) != media) {
            return;
        }
        const std::size_t nameEnd = atRuleNameEnd(start, open);
        const std::string_view written = nameEnd == start + media.size()
                                             ? _text.substr(nameEnd, open - nameEnd)
                                             : std::string_view("not all");
        if (const std::optional<std::string> given = mediaForLitehtml(written);
            given || nameEnd != start + media.size()) {
            const std::size_t from = start + media.size();
            replace(from, open,
                    " " +
                        keepingClosingBraces(given.value_or(std::string(written)),
                                             _text.substr(from, open - from)) +
                        " ");
        }
    }

    // An @import's media queries: litehtml reads them after its address (url() or a string in
    // double quotes) to the at-rule's end, which is at `stop`, where a browser reads a layer
    // and a supports() condition before them (ImportConditions).
    void importedMedia(std::size_t start, std::size_t stop) {
        constexpr std::string_view import = "@import";
        if (_text.substr(start, import.size()) != import ||
            atRuleNameEnd(start, stop) != start + import.size()) {
            return;
        }
        std::size_t at = start + import.size();
        while (at < stop && isCssSpace(_text[at])) {
            ++at;
        }
        std::size_t addressEnd = std::string_view::npos;
        if (equalsInLowerCase(_text.substr(at, 4), "url(")) {
            addressEnd = _text.find(')', at);
        } else if (at < stop && _text[at] == '"') {
            addressEnd = _text.find('"', at + 1);
        }
        if (addressEnd == std::string_view::npos || addressEnd >= stop) {
            return;
        }
        const std::string_view written = _text.substr(addressEnd + 1, stop - addressEnd - 1);
        if (withoutCssSpaces(written).empty()) {
            return;
        }
        if (const std::string given = importConditionsForLitehtml(written);
            withoutCssSpaces(written) != given) {
            const std::string media = keepingClosingBraces(given, written);
            replace(addressEnd + 1, stop, media.empty() ? media : " " + media);
        }
    }

    CharacterPlaces _opens;
    CharacterPlaces _closes;
    CharacterPlaces _semicolons;
    // For each "{" in order, the "}" that closes it (npos when none does).
    std::vector<std::size_t> _closeOf;
};

} // namespace

std::string withReadableColours(std::string_view styleSheet) {
    // litehtml reads the text up to its first NUL: the rest stays as it is.
    const std::string_view read = styleSheet.substr(0, styleSheet.find('\0'));
    if (read.find("/*") != std::string_view::npos) {
        return std::string(styleSheet);
    }
    StyleSheetFilter filter(read);
    filter.sheet();
    std::string given = std::move(filter).result();
    given += styleSheet.substr(read.size());
    return given;
}

std::string declarationsWithReadableColours(std::string_view declarations) {
    const std::string_view read = declarations.substr(0, declarations.find('\0'));
    DeclarationFilter filter(read);
    filter.declarations(0, read.size(), false);
    std::string given = std::move(filter).result();
    given += declarations.substr(read.size());
    return given;
}

} // namespace platform::web
