// The sheet is walked as litehtml's style sheet parser walks it (its rules, its at-rules, an
// @media block as a sheet of its own), and each declaration found is handed to
// DeclarationForLitehtml.
#include "platform/web/css/StyleSheetForLitehtml.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssWhiteSpace.h"
#include "platform/web/css/DeclarationForLitehtml.h"
#include "platform/web/css/ImportConditionsForLitehtml.h"
#include "platform/web/css/MediaQueryListForLitehtml.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace platform::web {
namespace {

bool isCssNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Adds the declarations in [begin, end) of the text to the result, each as litehtml is to be
// given it (DeclarationForLitehtml). They are split as litehtml splits them: at
// each ";", where a quote (either kind) runs to the next quote of its kind, or to the end; so
// changing one changes none of the others. In a sheet a declaration holding a "{" stays as it is:
// litehtml counts it in pairing an at-rule's braces. What follows it up to the rule's end is a
// nested rule's to a browser (`:not(.dark) { pre code { overflow-x: auto } }` is the code's),
// which litehtml would give every element the rule selects: it is left out.
class DeclarationFilter {
public:
    explicit DeclarationFilter(std::string_view text) : _text(text) {
        _result.reserve(text.size());
    }

    void declarations(std::size_t begin, std::size_t end, bool inSheet) {
        bool nested = false;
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
            const bool opensRule = inSheet && declaration.find('{') != std::string_view::npos;
            nested = nested || opensRule;
            if (nested && !opensRule) {
                if (!withoutLitehtmlSpaces(declaration).empty()) {
                    replace(start, stop, "");
                }
            } else if (const std::optional<std::string> given =
                           opensRule ? std::nullopt : declarationForLitehtml(declaration)) {
                replace(start, stop, *given);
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

    // Media queries as a browser reads them, in words litehtml reads alike
    // (MediaQueryListForLitehtml). Given where they differ from what is written; none where they
    // are the same.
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
    // and a supports() condition before them (ImportConditionsForLitehtml).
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

std::string styleSheetForLitehtml(std::string_view styleSheet) {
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

std::string declarationsForLitehtml(std::string_view declarations) {
    const std::string_view read = declarations.substr(0, declarations.find('\0'));
    DeclarationFilter filter(read);
    filter.declarations(0, read.size(), false);
    std::string given = std::move(filter).result();
    given += declarations.substr(read.size());
    return given;
}

} // namespace platform::web
