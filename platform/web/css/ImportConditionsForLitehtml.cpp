// The text's tokens (CssQueryTokens) are read in the order the grammar gives: the layer, the
// supports() condition by a recursive descent, and the text left to MediaQueryListForLitehtml.
#include "platform/web/css/ImportConditionsForLitehtml.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssQueryTokens.h"
#include "platform/web/css/MediaQueryListForLitehtml.h"

#include <optional>

namespace platform::web {
namespace {

constexpr const char *importsNothing = "not all";

class ImportReader {
public:
    explicit ImportReader(std::string_view text) : _text(text), _read(queryTokensOf(text)) {}

    std::string mediaForLitehtml() const {
        std::size_t at = 0;
        if (at < size() && isNamed(at, QueryTokenKind::ident, "layer")) {
            ++at;
        } else if (at < size() && isNamed(at, QueryTokenKind::function, "layer")) {
            if (!isLayerName(at + 1, _read.closing[at])) {
                return importsNothing;
            }
            at = _read.closing[at] + 1;
        }
        if (at < size() && isNamed(at, QueryTokenKind::function, "supports")) {
            const std::optional<bool> supported = supports(at + 1, _read.closing[at]);
            if (!supported || !*supported) {
                return importsNothing;
            }
            at = _read.closing[at] + 1;
        }
        if (at >= size()) {
            return {};
        }
        return mediaQueryListForLitehtml(_text.substr(_read.tokens[at].start));
    }

private:
    std::size_t size() const { return _read.tokens.size(); }

    bool isNamed(std::size_t at, QueryTokenKind kind, std::string_view lower) const {
        return _read.tokens[at].kind == kind && equalsInLowerCase(_read.tokens[at].name, lower);
    }

    bool isDot(std::size_t at) const {
        return _read.tokens[at].kind == QueryTokenKind::other &&
               _text[_read.tokens[at].start] == '.';
    }

    // Names joined by "." with no white space: `base`, `framework.theme`.
    bool isLayerName(std::size_t begin, std::size_t end) const {
        if (end >= size() || begin == end) {
            return false;
        }
        for (std::size_t at = begin; at < end; ++at) {
            const bool name = (at - begin) % 2 == 0;
            if ((name ? _read.tokens[at].kind != QueryTokenKind::ident : !isDot(at)) ||
                (at > begin && _read.tokens[at].spaced)) {
                return false;
            }
        }
        return (end - begin) % 2 == 1;
    }

    // What supports() holds, from `begin` to its ")" at `end`: a condition or a declaration.
    // None where it is neither.
    std::optional<bool> supports(std::size_t begin, std::size_t end) const {
        if (end >= size()) {
            return std::nullopt;
        }
        std::size_t at = begin;
        if (const std::optional<bool> read = condition(at, end, 0); read && at == end) {
            return read;
        }
        return isDeclaration(begin, end) ? std::optional(true) : std::nullopt;
    }

    // `not` and one in parentheses, or those in parentheses joined by `and` or by `or`; from
    // `at`, which it leaves after them.
    std::optional<bool> condition(std::size_t &at, std::size_t end, int depth) const {
        if (at < end && isNamed(at, QueryTokenKind::ident, "not")) {
            ++at;
            const std::optional<bool> operand = inParentheses(at, end, depth);
            return operand ? std::optional(!*operand) : std::nullopt;
        }
        std::optional<bool> truth = inParentheses(at, end, depth);
        if (!truth || at == end) {
            return truth;
        }
        const bool conjoined = isNamed(at, QueryTokenKind::ident, "and");
        if (!conjoined && !isNamed(at, QueryTokenKind::ident, "or")) {
            return truth;
        }
        const std::string_view joint = conjoined ? "and" : "or";
        while (at < end && isNamed(at, QueryTokenKind::ident, joint)) {
            ++at;
            const std::optional<bool> operand = inParentheses(at, end, depth);
            if (!operand) {
                return std::nullopt;
            }
            truth = conjoined ? *truth && *operand : *truth || *operand;
        }
        return truth;
    }

    // A condition or a declaration in parentheses, selector() of something, or else a function
    // or text in parentheses, which counts as not supported.
    std::optional<bool> inParentheses(std::size_t &at, std::size_t end, int depth) const {
        if (at >= end || !_read.opens(at)) {
            return std::nullopt;
        }
        const std::size_t innerBegin = at + 1;
        const std::size_t innerEnd = _read.closing[at];
        if (innerEnd >= end) {
            return std::nullopt;
        }
        const bool function = _read.tokens[at].kind == QueryTokenKind::function;
        const bool selector = isNamed(at, QueryTokenKind::function, "selector");
        at = innerEnd + 1;
        if (function) {
            return selector && innerBegin < innerEnd;
        }
        if (depth >= deepestQueryNesting) {
            return false;
        }
        std::size_t inner = innerBegin;
        if (const std::optional<bool> read = condition(inner, innerEnd, depth + 1);
            read && inner == innerEnd) {
            return read;
        }
        return isDeclaration(innerBegin, innerEnd);
    }

    // A property's name, ":" and a value (which a custom property's may leave empty).
    bool isDeclaration(std::size_t begin, std::size_t end) const {
        if (end - begin < 2 || _read.tokens[begin].kind != QueryTokenKind::ident ||
            _read.tokens[begin + 1].kind != QueryTokenKind::colon) {
            return false;
        }
        return end - begin > 2 || _read.tokens[begin].name.starts_with("--");
    }

    std::string_view _text;
    QueryTokens _read;
};

} // namespace

std::string importConditionsForLitehtml(std::string_view afterAddress) {
    return ImportReader(afterAddress).mediaForLitehtml();
}

} // namespace platform::web
