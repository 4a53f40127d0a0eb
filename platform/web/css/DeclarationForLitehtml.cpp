// Each declaration is read by litehtml's own style class, which splits the shorthands: what is
// judged is what litehtml would store.
#include "platform/web/css/DeclarationForLitehtml.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssWhiteSpace.h"
#include "platform/web/css/LitehtmlColourReading.h"
#include "platform/web/css/LonghandsForLitehtml.h"
#include "platform/web/css/OverflowForLitehtml.h"

#include <litehtml/litehtml.h>

#include <algorithm>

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

// The declaration as another reader (LonghandsForLitehtml, OverflowForLitehtml) gives it for the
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
// a declaration it cannot read. An overflow's is given as its axes (OverflowForLitehtml).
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
        return Giving::rewritten;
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

} // namespace

std::optional<std::string> declarationForLitehtml(std::string_view declaration) {
    std::string rewritten;
    switch (givingOf(declaration, rewritten)) {
    case Giving::asItIs:
        return std::nullopt;
    case Giving::rewritten:
        return rewritten;
    case Giving::leftOut:
        break;
    }
    return std::string();
}

} // namespace platform::web
