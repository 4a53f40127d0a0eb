// One pass over the text, as CSS Syntax 3 consumes tokens, for those a condition uses.
#include "platform/web/css/CssQueryTokens.h"

#include "platform/web/css/CssWhiteSpace.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace platform::web {
namespace {

// ASCII digits only.
bool isQueryDigit(char c) {
    return c >= '0' && c <= '9';
}

// Besides letters and "_", any byte of 0x80 or above starts a name, so each byte of a UTF-8
// character counts as a name letter.
bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameCharacter(char c) {
    return isNameStart(c) || isQueryDigit(c) || c == '-';
}

// Splits the text into tokens in one pass, in order. Each token records where it starts in the
// text and whether white space or a comment came before it.
class QueryTokenizer {
public:
    explicit QueryTokenizer(std::string_view text) : _text(text) {}

    // Numbers are tried before names, so "-5" is a number, "-x" and "--x" are names, and "-" alone
    // is a minus. For example, "(min-width: 40em)" gives open, ident "min-width", colon, dimension
    // 40 "em" (spaced) and close.
    std::vector<QueryToken> tokens() {
        std::vector<QueryToken> made;
        bool spaced = false;
        while (_at < _text.size()) {
            const char c = _text[_at];
            const std::size_t start = _at;
            if (isCssSpace(c)) {
                ++_at;
                spaced = true;
                continue;
            }
            // A comment counts as white space; an unclosed one takes the rest of the text.
            if (_text.substr(_at, 2) == "/*") {
                const std::size_t end = _text.find("*/", _at + 2);
                _at = end == std::string_view::npos ? _text.size() : end + 2;
                spaced = true;
                continue;
            }
            if (startsNumber(_at)) {
                made.push_back(numeric());
            } else if (startsName(_at)) {
                const std::string_view name = readName();
                // A name followed at once by "(" becomes one function token that takes the "(":
                // "min(" gives function "min", while "min (" gives ident and open.
                if (_at < _text.size() && _text[_at] == '(') {
                    ++_at;
                    made.push_back({QueryTokenKind::function, name});
                } else {
                    made.push_back({QueryTokenKind::ident, name});
                }
            } else if (c == '"' || c == '\'') {
                const std::size_t end = _text.find(c, _at + 1);
                _at = end == std::string_view::npos ? _text.size() : end + 1;
                made.push_back({QueryTokenKind::other, {}});
            } else {
                // Only "<" and ">" take a following "=", so "<=" is one token while "==" is two
                // equal tokens.
                ++_at;
                const bool equalsNext = _at < _text.size() && _text[_at] == '=';
                _at += (c == '<' || c == '>') && equalsNext ? 1 : 0;
                made.push_back({delimiter(c, equalsNext), {}});
            }
            made.back().start = start;
            made.back().spaced = std::exchange(spaced, false);
        }
        return made;
    }

private:
    static QueryTokenKind delimiter(char c, bool equalsNext) {
        switch (c) {
        case ':':
            return QueryTokenKind::colon;
        case ',':
            return QueryTokenKind::comma;
        case '/':
            return QueryTokenKind::slash;
        case '+':
            return QueryTokenKind::plus;
        case '-':
            return QueryTokenKind::minus;
        case '*':
            return QueryTokenKind::star;
        case '<':
            return equalsNext ? QueryTokenKind::lessOrEqual : QueryTokenKind::less;
        case '>':
            return equalsNext ? QueryTokenKind::greaterOrEqual : QueryTokenKind::greater;
        case '=':
            return QueryTokenKind::equal;
        case '(':
            return QueryTokenKind::open;
        case ')':
            return QueryTokenKind::close;
        default:
            return QueryTokenKind::other;
        }
    }

    // Returns '\0' past the end, so the look-aheads below can test characters beyond the text
    // without their own bounds checks.
    char at(std::size_t place) const { return place < _text.size() ? _text[place] : '\0'; }

    bool startsNumber(std::size_t place) const {
        if (at(place) == '+' || at(place) == '-') {
            ++place;
        }
        return isQueryDigit(at(place)) || (at(place) == '.' && isQueryDigit(at(place + 1)));
    }

    // A name, or "-" before one or before "-"; a backslash takes the next character into it.
    bool startsName(std::size_t place) const {
        if (at(place) == '-') {
            ++place;
            if (at(place) == '-') {
                return true;
            }
        }
        return isNameStart(at(place)) || (at(place) == '\\' && place + 1 < _text.size());
    }

    // A backslash and the character after it are taken together; a backslash that is the last
    // character is taken alone.
    std::string_view readName() {
        const std::size_t start = _at;
        while (_at < _text.size() && (isNameCharacter(_text[_at]) || _text[_at] == '\\')) {
            _at += _text[_at] == '\\' && _at + 1 < _text.size() ? 2 : 1;
        }
        return _text.substr(start, _at - start);
    }

    std::size_t digitsFrom(std::size_t place) const {
        std::size_t end = place;
        while (isQueryDigit(at(end))) {
            ++end;
        }
        return end - place;
    }

    // integer stays true only when there is no "." and no exponent. For example, "10px" gives
    // dimension 10 "px" as an integer, "2.5%" a percentage, "1e3" the number 1000 (not an
    // integer), and "1e" a dimension with the unit "e".
    QueryToken numeric() {
        const std::size_t start = _at;
        const std::size_t mantissa = _at + (at(_at) == '+' || at(_at) == '-' ? 1 : 0);
        std::size_t end = mantissa + digitsFrom(mantissa);
        bool integer = true;
        if (at(end) == '.' && isQueryDigit(at(end + 1))) {
            end += 1 + digitsFrom(end + 1);
            integer = false;
        }
        if (at(end) == 'e' || at(end) == 'E') {
            const std::size_t sign = at(end + 1) == '+' || at(end + 1) == '-' ? 1 : 0;
            if (isQueryDigit(at(end + 1 + sign))) {
                end += 1 + sign + digitsFrom(end + 1 + sign);
                integer = false;
            }
        }
        double value = 0;
        // from_chars takes no sign; a number beyond a double's range is as good as infinite, or
        // as nothing for a tiny one.
        if (std::from_chars(_text.data() + mantissa, _text.data() + end, value).ec ==
            std::errc::result_out_of_range) {
            // A negative exponent shows as "e-" or "E-" in the text: "1e-999" becomes 0 and
            // "1e999" becomes HUGE_VAL, and the sign is applied to either afterwards.
            const std::string_view written = _text.substr(mantissa, end - mantissa);
            value = written.find("e-") != std::string_view::npos ||
                            written.find("E-") != std::string_view::npos
                        ? 0
                        : HUGE_VAL;
        }
        value = at(start) == '-' ? -value : value;
        _at = end;
        if (at(_at) == '%') {
            ++_at;
            return {QueryTokenKind::percentage, {}, value, false};
        }
        if (startsName(_at)) {
            return {QueryTokenKind::dimension, readName(), value, integer};
        }
        return {QueryTokenKind::number, {}, value, integer};
    }

    std::string_view _text;
    std::size_t _at = 0;
};

} // namespace

// closing[i] is the index of the close token that matches opener i, found with a stack, so nested
// pairs match inside out. What counts as an opener is what QueryTokens::opens reports. Openers
// without a match keep tokens.size(), and a ")" with nothing open is left unmatched.
QueryTokens queryTokensOf(std::string_view text) {
    QueryTokens read{QueryTokenizer(text).tokens(), {}};
    read.closing.assign(read.tokens.size(), read.tokens.size());
    std::vector<std::size_t> open;
    for (std::size_t at = 0; at < read.tokens.size(); ++at) {
        if (read.opens(at)) {
            open.push_back(at);
        } else if (read.tokens[at].kind == QueryTokenKind::close && !open.empty()) {
            read.closing[open.back()] = at;
            open.pop_back();
        }
    }
    return read;
}

} // namespace platform::web
