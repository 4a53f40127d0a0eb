// A recursive descent over the tokens by CSS Values 4's grammar of calc(): sums of products of
// numbers, dimensions, parenthesised sums and nested math functions, each read to its type as it
// goes. Every amount is linear in the view's width and height, so sums and products by numbers
// stay exact.
#include "platform/web/css/MediaQueryAmount.h"

#include "platform/web/css/AsciiLowerCase.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace platform::web {
namespace {

using Type = MediaQueryAmount::Type;

// A length or resolution of one of the unit; none for a unit of neither.
std::optional<MediaQueryAmount> amountOfUnit(std::string_view unit, double count) {
    // Each length unit's size in points, fixed rather than read from any font: em and rem count
    // 16, ex and ch 8, so 2em gives 32 and 12pt gives 12 × 96/72 = 16.
    constexpr std::pair<std::string_view, double> lengths[] = {
        {"px", 1},         {"em", 16},        {"rem", 16},      {"ex", 8},
        {"ch", 8},         {"pt", 96.0 / 72}, {"pc", 16},       {"in", 96},
        {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"q", 96 / 101.6}};
    for (const auto &[name, points] : lengths) {
        if (equalsInLowerCase(unit, name)) {
            return MediaQueryAmount{Type::length, count * points};
        }
    }
    // Width units give no fixed points, only a share of the view's width: 50vw puts 0.5 in the
    // third member and 0 in the value.
    for (const std::string_view name : {"vw", "svw", "lvw", "dvw", "vi", "svi", "lvi", "dvi"}) {
        if (equalsInLowerCase(unit, name)) {
            return MediaQueryAmount{Type::length, 0, count / 100};
        }
    }
    // Height units likewise fill the fourth member, so 25vh holds 0.25 per point of the view's
    // height.
    for (const std::string_view name : {"vh", "svh", "lvh", "dvh", "vb", "svb", "lvb", "dvb"}) {
        if (equalsInLowerCase(unit, name)) {
            return MediaQueryAmount{Type::length, 0, 0, count / 100};
        }
    }
    // Resolutions are counted in dppx: 192dpi gives 192 / 96 = 2.
    constexpr std::pair<std::string_view, double> resolutions[] = {
        {"dppx", 1}, {"x", 1}, {"dpi", 1.0 / 96}, {"dpcm", 2.54 / 96}};
    for (const auto &[name, dots] : resolutions) {
        if (equalsInLowerCase(unit, name)) {
            return MediaQueryAmount{Type::resolution, count * dots};
        }
    }
    // Any other unit, such as s or deg, reads as no amount.
    return std::nullopt;
}

// All three parts are scaled together, so the amount stays the same linear function of width and
// height, times `by`.
MediaQueryAmount scaled(MediaQueryAmount amount, double by) {
    amount.value *= by;
    amount.perWidthPoint *= by;
    amount.perHeightPoint *= by;
    return amount;
}

// Holds only a reference to the tokens, so it must not outlive them; `closing` maps an opening
// token's index to its matching close.
class AmountReader {
public:
    explicit AmountReader(const QueryTokens &tokens) : _tokens(tokens) {}

    // A number, a dimension or a math function.
    std::optional<MediaQueryAmount> amount(std::size_t &at, std::size_t end) const {
        if (at >= end) {
            return std::nullopt;
        }
        const QueryToken &token = _tokens.tokens[at];
        if (token.kind == QueryTokenKind::function) {
            // Only the outermost math function is marked calculated; nested ones read through
            // factor are not.
            std::optional<MediaQueryAmount> calculated = mathFunction(at, end, 0);
            if (calculated) {
                calculated->calculated = true;
            }
            return calculated;
        }
        // Moves `at` only past a number or a dimension; any other token leaves it in place and
        // gives none.
        return plain(at);
    }

private:
    std::optional<MediaQueryAmount> plain(std::size_t &at) const {
        const QueryToken &token = _tokens.tokens[at];
        if (token.kind == QueryTokenKind::number) {
            ++at;
            return MediaQueryAmount{Type::number, token.number, 0, 0, token.integer};
        }
        if (token.kind == QueryTokenKind::dimension) {
            ++at;
            // A dimension of an unknown unit still moves `at` on, yet gives none.
            return amountOfUnit(token.name, token.number);
        }
        return std::nullopt;
    }

    // calc(), min(), max() or clamp() at `at`, a function.
    std::optional<MediaQueryAmount> mathFunction(std::size_t &at, std::size_t end,
                                                 int depth) const {
        const std::string_view name = _tokens.tokens[at].name;
        const std::size_t innerEnd = _tokens.closing[at];
        // The closing must lie before `end`, and the depth bound stops unbounded recursion on
        // deeply nested input.
        if (innerEnd >= end || depth >= deepestQueryNesting) {
            return std::nullopt;
        }
        std::size_t inner = at + 1;
        // The caller resumes after the function's closing whatever the arguments turn out to be.
        at = innerEnd + 1;
        std::vector<MediaQueryAmount> arguments;
        // Each argument must be a sum ending at a comma or at the closing; an empty calc() fails
        // here, because factor finds no token before innerEnd.
        for (;;) {
            std::optional<MediaQueryAmount> argument = sum(inner, innerEnd, depth + 1);
            if (!argument) {
                return std::nullopt;
            }
            arguments.push_back(*argument);
            if (inner == innerEnd) {
                break;
            }
            if (_tokens.tokens[inner].kind != QueryTokenKind::comma) {
                return std::nullopt;
            }
            ++inner;
        }
        if (equalsInLowerCase(name, "calc")) {
            // calc takes exactly one argument; calc(1px, 2px) gives none.
            return arguments.size() == 1 ? std::optional(arguments.front()) : std::nullopt;
        }
        const bool minimum = equalsInLowerCase(name, "min");
        if (minimum || equalsInLowerCase(name, "max")) {
            // min and max take one or more arguments; the loop always pushes at least one before
            // it ends.
            return extreme(arguments, minimum);
        }
        if (equalsInLowerCase(name, "clamp") && arguments.size() == 3) {
            // clamp(lowest, preferred, highest) is max(lowest, min(preferred, highest)).
            const std::optional<MediaQueryAmount> high =
                extreme({arguments[1], arguments[2]}, true);
            // clamp(10px, 5px, 20px): min(5px, 20px) is 5px, then max(10px, 5px) is 10px.
            return high ? extreme({arguments[0], *high}, false) : std::nullopt;
        }
        // Any other function name, or clamp with other than three arguments, gives none.
        return std::nullopt;
    }

    // The least or greatest of amounts of one type whose parts of the view's size are the same:
    // those differ only by their points.
    static std::optional<MediaQueryAmount> extreme(const std::vector<MediaQueryAmount> &amounts,
                                                   bool least) {
        MediaQueryAmount chosen = amounts.front();
        for (const MediaQueryAmount &amount : amounts) {
            // min(10px, 50vw) gives none: which is smaller depends on the view's width, which is
            // not known here.
            if (amount.type != chosen.type || amount.perWidthPoint != chosen.perWidthPoint ||
                amount.perHeightPoint != chosen.perHeightPoint) {
                return std::nullopt;
            }
            if (least ? amount.value < chosen.value : amount.value > chosen.value) {
                chosen = amount;
            }
        }
        chosen.integer = true;
        return chosen;
    }

    // Products joined by " + " and " - ".
    std::optional<MediaQueryAmount> sum(std::size_t &at, std::size_t end, int depth) const {
        std::optional<MediaQueryAmount> total = product(at, end, depth);
        while (total && at < end &&
               (_tokens.tokens[at].kind == QueryTokenKind::plus ||
                _tokens.tokens[at].kind == QueryTokenKind::minus)) {
            const bool subtracted = _tokens.tokens[at].kind == QueryTokenKind::minus;
            // The operator and the token after it must both be marked spaced, as calc() needs
            // white space around + and -.
            if (!_tokens.tokens[at].spaced || at + 1 >= end || !_tokens.tokens[at + 1].spaced) {
                return std::nullopt;
            }
            ++at;
            const std::optional<MediaQueryAmount> term = product(at, end, depth);
            // Both sides must be of one type: 10px + 2 gives none.
            if (!term || term->type != total->type) {
                return std::nullopt;
            }
            // 100vw - 20px gives value -20 and 1 per width point.
            const double sign = subtracted ? -1 : 1;
            total->value += sign * term->value;
            total->perWidthPoint += sign * term->perWidthPoint;
            total->perHeightPoint += sign * term->perHeightPoint;
        }
        if (total) {
            total->integer = true;
        }
        return total;
    }

    // Factors joined by "*" and "/": a number may multiply any amount, and divide one.
    std::optional<MediaQueryAmount> product(std::size_t &at, std::size_t end, int depth) const {
        std::optional<MediaQueryAmount> total = factor(at, end, depth);
        while (total && at < end &&
               (_tokens.tokens[at].kind == QueryTokenKind::star ||
                _tokens.tokens[at].kind == QueryTokenKind::slash)) {
            const bool divided = _tokens.tokens[at].kind == QueryTokenKind::slash;
            ++at;
            const std::optional<MediaQueryAmount> other = factor(at, end, depth);
            if (!other) {
                return std::nullopt;
            }
            // Only a number may divide: 10px / 2 is 5px, while 10px / 2px gives none.
            if (divided) {
                // Division by zero gives none rather than an infinite amount.
                if (other->type != Type::number || other->value == 0) {
                    return std::nullopt;
                }
                total = scaled(*total, 1 / other->value);
            } else if (other->type == Type::number) {
                total = scaled(*total, other->value);
            } else if (total->type == Type::number) {
                // A number first is also allowed: 2 * 10px scales the length, giving 20px; two
                // dimensions multiplied give none.
                total = scaled(*other, total->value);
            } else {
                return std::nullopt;
            }
        }
        return total;
    }

    // A number, a dimension, a sum in parentheses or a math function.
    std::optional<MediaQueryAmount> factor(std::size_t &at, std::size_t end, int depth) const {
        if (at >= end) {
            return std::nullopt;
        }
        const QueryToken &token = _tokens.tokens[at];
        if (token.kind == QueryTokenKind::function) {
            return mathFunction(at, end, depth);
        }
        if (token.kind != QueryTokenKind::open) {
            return plain(at);
        }
        // A parenthesised sum shares the nesting bound with math functions.
        const std::size_t innerEnd = _tokens.closing[at];
        if (innerEnd >= end || depth >= deepestQueryNesting) {
            return std::nullopt;
        }
        std::size_t inner = at + 1;
        const std::optional<MediaQueryAmount> inside = sum(inner, innerEnd, depth + 1);
        at = innerEnd + 1;
        // The sum must use every token up to the closing: (1px 2px) gives none.
        return inside && inner == innerEnd ? inside : std::nullopt;
    }

    const QueryTokens &_tokens;
};

} // namespace

std::optional<MediaQueryAmount> mediaQueryAmountAt(const QueryTokens &tokens, std::size_t &at,
                                                   std::size_t end) {
    // A reader is built for each call; `at` is left past the last token read, and `end` bounds how
    // far reading may go.
    return AmountReader(tokens).amount(at, end);
}

} // namespace platform::web
