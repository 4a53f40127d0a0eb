// A recursive descent follows the grammar over the list's tokens (CssQueryTokens). Each
// condition is read into where it is true and where it is false, each a union of boxes of view
// sizes (three-valued logic: where it is unknown it is neither), so that `not` swaps the two; a
// query is true where its true boxes lie, and each box is one query to litehtml.
#include "platform/web/css/MediaQueryListForLitehtml.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssQueryTokens.h"
#include "platform/web/css/MediaQueryAmount.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::web {
namespace {

// --- where a condition holds: boxes of view sizes

// Beyond any view, in points (and in hundredths of a ratio): litehtml's lengths are floats,
// whole to 2^24.
constexpr std::int64_t largestSize = 1'000'000;
// Boxes a query may need before it is taken to match nothing.
constexpr std::size_t mostBoxes = 16;

// Whole sizes from lo to hi; none where lo > hi.
struct SizeSpan {
    std::int64_t lo = 0;
    std::int64_t hi = largestSize;
};

enum SizeAxis { widthAxis, heightAxis, ratioAxis };
enum Orientations : unsigned { portrait = 1, landscape = 2, eitherOrientation = 3 };

struct SizeBox {
    std::array<SizeSpan, 3> spans{};
    unsigned orientations = eitherOrientation;

    bool empty() const {
        return orientations == 0 || std::any_of(spans.begin(), spans.end(),
                                                [](SizeSpan span) { return span.lo > span.hi; });
    }
    bool whole() const {
        return orientations == eitherOrientation &&
               std::all_of(spans.begin(), spans.end(),
                           [](SizeSpan span) { return span.lo <= 0 && span.hi >= largestSize; });
    }
};

SizeBox intersection(const SizeBox &one, const SizeBox &other) {
    SizeBox both;
    for (std::size_t axis = 0; axis < both.spans.size(); ++axis) {
        both.spans[axis] = {std::max(one.spans[axis].lo, other.spans[axis].lo),
                            std::min(one.spans[axis].hi, other.spans[axis].hi)};
    }
    both.orientations = one.orientations & other.orientations;
    return both;
}

struct SizeBoxes {
    std::vector<SizeBox> boxes;
    // More than mostBoxes were needed: none are held.
    bool tooMany = false;
};

SizeBoxes everywhere() {
    return {{SizeBox{}}, false};
}

SizeBoxes eitherOf(const SizeBoxes &one, const SizeBoxes &other) {
    if (one.tooMany || other.tooMany || one.boxes.size() + other.boxes.size() > mostBoxes) {
        return {{}, true};
    }
    SizeBoxes united = one;
    for (const SizeBox &box : other.boxes) {
        if (box.whole()) {
            return everywhere();
        }
        united.boxes.push_back(box);
    }
    return united;
}

SizeBoxes bothOf(const SizeBoxes &one, const SizeBoxes &other) {
    if (one.tooMany || other.tooMany) {
        return {{}, true};
    }
    SizeBoxes common;
    for (const SizeBox &a : one.boxes) {
        for (const SizeBox &b : other.boxes) {
            const SizeBox box = intersection(a, b);
            if (box.empty()) {
                continue;
            }
            if (common.boxes.size() == mostBoxes) {
                return {{}, true};
            }
            common.boxes.push_back(box);
        }
    }
    return common;
}

// Where a condition is true and where it is false; where it is unknown it is neither.
struct Truth {
    SizeBoxes whenTrue;
    SizeBoxes whenFalse;
};

Truth known(bool value) {
    return value ? Truth{everywhere(), {}} : Truth{{}, everywhere()};
}

Truth unknown() {
    return {};
}

Truth negated(Truth truth) {
    std::swap(truth.whenTrue, truth.whenFalse);
    return truth;
}

Truth conjunction(const Truth &one, const Truth &other) {
    return {bothOf(one.whenTrue, other.whenTrue), eitherOf(one.whenFalse, other.whenFalse)};
}

Truth disjunction(const Truth &one, const Truth &other) {
    return {eitherOf(one.whenTrue, other.whenTrue), bothOf(one.whenFalse, other.whenFalse)};
}

// The size on the axis lies from lo to hi (beyond every view's beyond largestSize).
Truth sizeWithin(SizeAxis axis, double lo, double hi) {
    const auto whole = [](double size) {
        return static_cast<std::int64_t>(std::clamp(size, -1.0, double(largestSize + 1)));
    };
    const SizeSpan span{std::max<std::int64_t>(whole(lo), 0),
                        std::min<std::int64_t>(whole(hi), largestSize)};
    if (span.lo > span.hi) {
        return known(false);
    }
    Truth truth;
    SizeBox inside;
    inside.spans[axis] = span;
    truth.whenTrue.boxes.push_back(inside);
    for (const SizeSpan outside : {SizeSpan{0, span.lo - 1}, SizeSpan{span.hi + 1, largestSize}}) {
        if (outside.lo <= outside.hi) {
            SizeBox box;
            box.spans[axis] = outside;
            truth.whenFalse.boxes.push_back(box);
        }
    }
    return truth;
}

Truth orientedAs(unsigned orientation) {
    SizeBox box;
    box.orientations = orientation;
    SizeBox other;
    other.orientations = eitherOrientation & ~orientation;
    return {{{box}, false}, {{other}, false}};
}

// --- the features

enum class Comparison { atLeast, above, atMost, below, equal };

Comparison mirrored(Comparison comparison) {
    switch (comparison) {
    case Comparison::atLeast:
        return Comparison::atMost;
    case Comparison::above:
        return Comparison::below;
    case Comparison::atMost:
        return Comparison::atLeast;
    case Comparison::below:
        return Comparison::above;
    case Comparison::equal:
        return Comparison::equal;
    }
    return comparison;
}

bool compares(double reported, Comparison comparison, double given) {
    switch (comparison) {
    case Comparison::atLeast:
        return reported >= given;
    case Comparison::above:
        return reported > given;
    case Comparison::atMost:
        return reported <= given;
    case Comparison::below:
        return reported < given;
    case Comparison::equal:
        return reported == given;
    }
    return false;
}

// The whole sizes that compare so with the size given.
Truth sizeComparing(SizeAxis axis, Comparison comparison, double given) {
    const double unbounded = double(largestSize) + 1;
    switch (comparison) {
    case Comparison::atLeast:
        return sizeWithin(axis, std::ceil(given), unbounded);
    case Comparison::above:
        return sizeWithin(axis, std::floor(given) + 1, unbounded);
    case Comparison::atMost:
        return sizeWithin(axis, -1, std::floor(given));
    case Comparison::below:
        return sizeWithin(axis, -1, std::ceil(given) - 1);
    case Comparison::equal:
        return std::floor(given) == given ? sizeWithin(axis, given, given) : known(false);
    }
    return unknown();
}

enum class FeatureKind {
    width,
    height,
    aspectRatio,
    orientation,
    resolution, // in dots a px
    integer,
    number,
    flag, // 0 or 1, compared with no range
    keyword,
};

struct MediaFeature {
    std::string_view name;
    FeatureKind kind;
    // What the desktop reports: a number, or a keyword (among those the feature takes).
    double value = 0;
    std::string_view keyword = {};
    std::string_view keywords = {};
};

constexpr MediaFeature desktopFeatures[] = {
    {"width", FeatureKind::width},
    {"height", FeatureKind::height},
    {"device-width", FeatureKind::width},
    {"device-height", FeatureKind::height},
    {"aspect-ratio", FeatureKind::aspectRatio},
    {"device-aspect-ratio", FeatureKind::aspectRatio},
    {"orientation", FeatureKind::orientation, 0, {}, "portrait;landscape"},
    {"resolution", FeatureKind::resolution, 1},
    {"-webkit-device-pixel-ratio", FeatureKind::number, 1},
    {"color", FeatureKind::integer, 8},
    {"color-index", FeatureKind::integer, 0},
    {"monochrome", FeatureKind::integer, 0},
    {"grid", FeatureKind::flag, 0},
    // Reported by WebKit's and Blink's browsers (and Firefox's, for the pages written for them):
    // each draws 3-D transforms.
    {"-webkit-transform-3d", FeatureKind::flag, 1},
    {"prefers-color-scheme", FeatureKind::keyword, 0, "light", "light;dark"},
    {"prefers-reduced-motion", FeatureKind::keyword, 0, "no-preference", "no-preference;reduce"},
    {"prefers-contrast", FeatureKind::keyword, 0, "no-preference",
     "no-preference;less;more;custom"},
    {"prefers-reduced-transparency", FeatureKind::keyword, 0, "no-preference",
     "no-preference;reduce"},
    {"hover", FeatureKind::keyword, 0, "hover", "none;hover"},
    {"any-hover", FeatureKind::keyword, 0, "hover", "none;hover"},
    {"pointer", FeatureKind::keyword, 0, "fine", "none;coarse;fine"},
    {"any-pointer", FeatureKind::keyword, 0, "fine", "none;coarse;fine"},
    {"forced-colors", FeatureKind::keyword, 0, "none", "none;active"},
    {"inverted-colors", FeatureKind::keyword, 0, "none", "none;inverted"},
    {"scripting", FeatureKind::keyword, 0, "none", "none;initial-only;enabled"},
    {"update", FeatureKind::keyword, 0, "fast", "none;slow;fast"},
    {"overflow-block", FeatureKind::keyword, 0, "scroll", "none;scroll;paged"},
    {"overflow-inline", FeatureKind::keyword, 0, "scroll", "none;scroll"},
    {"color-gamut", FeatureKind::keyword, 0, "srgb", "srgb;p3;rec2020"},
    {"dynamic-range", FeatureKind::keyword, 0, "standard", "standard;high"},
    {"video-dynamic-range", FeatureKind::keyword, 0, "standard", "standard;high"},
    {"display-mode", FeatureKind::keyword, 0, "browser",
     "fullscreen;standalone;minimal-ui;browser;picture-in-picture"},
};

// The features compared with a range: min- and max- forms, and <, <=, >, >=.
bool isRangeFeature(FeatureKind kind) {
    return kind != FeatureKind::orientation && kind != FeatureKind::flag &&
           kind != FeatureKind::keyword;
}

bool isOneOfKeywords(std::string_view word, std::string_view list) {
    while (!list.empty()) {
        const std::size_t semicolon = list.find(';');
        if (equalsInLowerCase(word, list.substr(0, semicolon))) {
            return true;
        }
        list.remove_prefix(semicolon == std::string_view::npos ? list.size() : semicolon + 1);
    }
    return false;
}

const MediaFeature *featureNamed(std::string_view name) {
    for (const MediaFeature &feature : desktopFeatures) {
        if (equalsInLowerCase(name, feature.name)) {
            return &feature;
        }
    }
    return nullptr;
}

// A feature's value as written: a keyword, an amount (MediaQueryAmount), or a ratio of two
// numbers.
struct FeatureValue {
    // A keyword's name; empty for the others.
    std::string_view keyword;
    std::optional<MediaQueryAmount> amount;
    // A ratio's second number.
    std::optional<double> divisor;
};

// A plain number: no ratio.
std::optional<MediaQueryAmount> numberOf(const FeatureValue &value) {
    return value.amount && value.amount->type == MediaQueryAmount::Type::number && !value.divisor
               ? value.amount
               : std::nullopt;
}

std::optional<MediaQueryAmount> lengthOf(const FeatureValue &value) {
    if (!value.amount || value.divisor) {
        return std::nullopt;
    }
    if (value.amount->type == MediaQueryAmount::Type::number && value.amount->value == 0 &&
        !value.amount->calculated) {
        return MediaQueryAmount{MediaQueryAmount::Type::length};
    }
    return value.amount->type == MediaQueryAmount::Type::length ? value.amount : std::nullopt;
}

std::optional<double> dotsPerPixelOf(const FeatureValue &value) {
    return value.amount && value.amount->type == MediaQueryAmount::Type::resolution
               ? std::optional(value.amount->value)
               : std::nullopt;
}

// A coefficient of the view's size: none within rounding of what a sum of lengths in vw or vh
// leaves.
bool isNone(double coefficient) {
    return std::abs(coefficient) < 1e-9;
}

// The sizes on the axis that compare so with the length, a part of which may go with the view's
// width or height: the size s on the axis and the other one, o, compare as
// s <comparison> points + w * width + h * height. Where that leaves a bound on one of them, or
// on their ratio (no points), it is that; otherwise (no bound of one side alone) unknown.
Truth sizeAgainst(SizeAxis axis, Comparison comparison, const MediaQueryAmount &length) {
    const double ownPart = axis == widthAxis ? length.perWidthPoint : length.perHeightPoint;
    const double otherPart = axis == widthAxis ? length.perHeightPoint : length.perWidthPoint;
    const SizeAxis other = axis == widthAxis ? heightAxis : widthAxis;
    // own * s - otherPart * o <comparison> points
    const double own = 1 - ownPart;
    const auto bound = [&](SizeAxis on, double coefficient) {
        return sizeComparing(on, coefficient > 0 ? comparison : mirrored(comparison),
                             length.value / coefficient);
    };
    if (isNone(otherPart)) {
        return isNone(own) ? known(compares(0, comparison, length.value)) : bound(axis, own);
    }
    if (isNone(own)) {
        return bound(other, -otherPart);
    }
    if (!isNone(length.value)) {
        return unknown();
    }
    // width * a + height * b <comparison> 0, that is (the view's height being above 0)
    // a * width / height <comparison> -b, in hundredths as litehtml compares ratios.
    const double perWidth = axis == widthAxis ? own : -otherPart;
    const double perHeight = axis == widthAxis ? -otherPart : own;
    const double ratio = -perHeight / perWidth;
    return sizeComparing(ratioAxis, perWidth > 0 ? comparison : mirrored(comparison),
                         std::round(std::clamp(ratio * 100, -1.0, double(largestSize) + 1)));
}

// The feature compared with the value, as the desktop reports it; unknown where the value is
// not one the feature takes.
Truth compared(const MediaFeature &feature, Comparison comparison, const FeatureValue &value) {
    const auto reported = [&](std::optional<double> given) {
        return given ? known(compares(feature.value, comparison, *given)) : unknown();
    };
    const std::optional<MediaQueryAmount> number = numberOf(value);
    // CSS rounds a math function's number where it takes an integer.
    const std::optional<double> integer =
        number && number->integer ? std::optional(std::round(number->value)) : std::nullopt;
    switch (feature.kind) {
    case FeatureKind::width:
    case FeatureKind::height: {
        const std::optional<MediaQueryAmount> length = lengthOf(value);
        return length ? sizeAgainst(feature.kind == FeatureKind::width ? widthAxis : heightAxis,
                                    comparison, *length)
                      : unknown();
    }
    case FeatureKind::aspectRatio: {
        const double divisor = value.divisor.value_or(1);
        if (!value.amount || value.amount->type != MediaQueryAmount::Type::number ||
            value.amount->value < 0 || divisor <= 0) {
            return unknown();
        }
        // litehtml compares ratios in whole hundredths.
        return sizeComparing(
            ratioAxis, comparison,
            std::round(std::min(value.amount->value / divisor * 100, double(largestSize) + 1)));
    }
    case FeatureKind::orientation:
        if (comparison != Comparison::equal || !isOneOfKeywords(value.keyword, feature.keywords)) {
            return unknown();
        }
        return orientedAs(equalsInLowerCase(value.keyword, "portrait") ? portrait : landscape);
    case FeatureKind::resolution:
        return reported(dotsPerPixelOf(value));
    case FeatureKind::integer:
        return reported(integer);
    case FeatureKind::number:
        return reported(number ? std::optional(number->value) : std::nullopt);
    case FeatureKind::flag:
        return reported(integer && (*integer == 0 || *integer == 1) ? integer : std::nullopt);
    case FeatureKind::keyword:
        if (!isOneOfKeywords(value.keyword, feature.keywords)) {
            return unknown();
        }
        return known(equalsInLowerCase(value.keyword, feature.keyword));
    }
    return unknown();
}

// The feature alone, `(hover)`: true unless its value is 0, none or no-preference.
Truth inBooleanContext(const MediaFeature &feature) {
    switch (feature.kind) {
    case FeatureKind::width:
    case FeatureKind::aspectRatio:
        return sizeWithin(widthAxis, 1, double(largestSize));
    case FeatureKind::height:
        return sizeWithin(heightAxis, 1, double(largestSize));
    case FeatureKind::orientation:
        return known(true);
    case FeatureKind::keyword:
        return known(feature.keyword != "none" && feature.keyword != "no-preference");
    default:
        return known(feature.value != 0);
    }
}

// --- the grammar

bool isKeyword(const QueryToken &token, std::string_view lower) {
    return token.kind == QueryTokenKind::ident && equalsInLowerCase(token.name, lower);
}

std::optional<Comparison> comparisonOf(QueryTokenKind kind) {
    switch (kind) {
    case QueryTokenKind::less:
        return Comparison::below;
    case QueryTokenKind::lessOrEqual:
        return Comparison::atMost;
    case QueryTokenKind::greater:
        return Comparison::above;
    case QueryTokenKind::greaterOrEqual:
        return Comparison::atLeast;
    case QueryTokenKind::equal:
        return Comparison::equal;
    default:
        return std::nullopt;
    }
}

class QueryReader {
public:
    explicit QueryReader(std::string_view list)
        : _read(queryTokensOf(list)), _tokens(_read.tokens), _closing(_read.closing) {}

    // Where each query of the list is true, in order; nowhere for a query that breaks the
    // grammar or needs too many boxes. An empty list is true everywhere.
    std::vector<SizeBoxes> queries() const {
        if (_tokens.empty()) {
            return {everywhere()};
        }
        std::vector<SizeBoxes> read;
        std::size_t begin = 0;
        for (std::size_t at = 0;;) {
            if (at < _tokens.size() && _tokens[at].kind != QueryTokenKind::comma) {
                // A comma inside parentheses parts no queries.
                at = opens(at) ? std::min(_closing[at] + 1, _tokens.size()) : at + 1;
                continue;
            }
            const std::optional<Truth> truth = query(begin, at);
            read.push_back(truth && !truth->whenTrue.tooMany ? truth->whenTrue : SizeBoxes{});
            if (at == _tokens.size()) {
                return read;
            }
            begin = ++at;
        }
    }

private:
    bool opens(std::size_t at) const { return _read.opens(at); }

    std::optional<Truth> query(std::size_t begin, std::size_t end) const {
        if (begin == end) {
            return std::nullopt;
        }
        std::size_t at = begin;
        bool negate = false;
        const bool modified = (isKeyword(_tokens[at], "not") || isKeyword(_tokens[at], "only")) &&
                              at + 1 < end && _tokens[at + 1].kind == QueryTokenKind::ident;
        if (modified) {
            negate = isKeyword(_tokens[at], "not");
            ++at;
        } else if (isKeyword(_tokens[at], "only")) {
            return std::nullopt;
        }
        if (!modified &&
            (_tokens[at].kind != QueryTokenKind::ident || isKeyword(_tokens[at], "not"))) {
            std::optional<Truth> condition = this->condition(at, end, true, 0);
            return condition && at == end ? condition : std::nullopt;
        }
        for (const std::string_view reserved : {"only", "not", "and", "or", "layer"}) {
            if (isKeyword(_tokens[at], reserved)) {
                return std::nullopt;
            }
        }
        Truth truth = known(isKeyword(_tokens[at], "all") || isKeyword(_tokens[at], "screen"));
        ++at;
        if (at < end) {
            if (!isKeyword(_tokens[at], "and")) {
                return std::nullopt;
            }
            ++at;
            const std::optional<Truth> condition = this->condition(at, end, false, 0);
            if (!condition || at != end) {
                return std::nullopt;
            }
            truth = conjunction(truth, *condition);
        }
        return negate ? negated(truth) : truth;
    }

    // `not` and one in parentheses, or those in parentheses joined by `and`, or by `or` where
    // allowed; from `at`, which it leaves after them.
    std::optional<Truth> condition(std::size_t &at, std::size_t end, bool orAllowed,
                                   int depth) const {
        if (at < end && isKeyword(_tokens[at], "not")) {
            ++at;
            const std::optional<Truth> operand = inParentheses(at, end, depth);
            return operand ? std::optional(negated(*operand)) : std::nullopt;
        }
        std::optional<Truth> truth = inParentheses(at, end, depth);
        if (!truth || at == end) {
            return truth;
        }
        const bool conjoined = isKeyword(_tokens[at], "and");
        if (!conjoined && !(orAllowed && isKeyword(_tokens[at], "or"))) {
            return truth;
        }
        const std::string_view joint = conjoined ? "and" : "or";
        while (at < end && isKeyword(_tokens[at], joint)) {
            ++at;
            const std::optional<Truth> operand = inParentheses(at, end, depth);
            if (!operand) {
                return std::nullopt;
            }
            truth = conjoined ? conjunction(*truth, *operand) : disjunction(*truth, *operand);
        }
        return truth;
    }

    // A condition or a feature in parentheses; any other text in parentheses, or a function,
    // is unknown.
    std::optional<Truth> inParentheses(std::size_t &at, std::size_t end, int depth) const {
        if (at >= end || !opens(at)) {
            return std::nullopt;
        }
        const bool function = _tokens[at].kind == QueryTokenKind::function;
        const std::size_t innerBegin = at + 1;
        const std::size_t innerEnd = std::min(_closing[at], end);
        at = std::min(innerEnd + 1, end);
        if (function || depth >= deepestQueryNesting) {
            return unknown();
        }
        std::size_t inner = innerBegin;
        if (std::optional<Truth> condition = this->condition(inner, innerEnd, true, depth + 1);
            condition && inner == innerEnd) {
            return condition;
        }
        return feature(innerBegin, innerEnd);
    }

    // A value from `at`, which it leaves after it.
    std::optional<FeatureValue> value(std::size_t &at, std::size_t end) const {
        if (at >= end) {
            return std::nullopt;
        }
        if (_tokens[at].kind == QueryTokenKind::ident) {
            return FeatureValue{_tokens[at++].name, std::nullopt, std::nullopt};
        }
        FeatureValue read{{}, mediaQueryAmountAt(_read, at, end), std::nullopt};
        if (!read.amount) {
            return std::nullopt;
        }
        if (read.amount->type == MediaQueryAmount::Type::number && at < end &&
            _tokens[at].kind == QueryTokenKind::slash) {
            std::size_t after = at + 1;
            const std::optional<MediaQueryAmount> divisor = mediaQueryAmountAt(_read, after, end);
            if (divisor && divisor->type == MediaQueryAmount::Type::number) {
                read.divisor = divisor->value;
                at = after;
            }
        }
        return read;
    }

    // A feature: `(name)`, `(name: value)`, `(name < value)`, `(value < name)`, or
    // `(value < name < value)`; unknown where it is none, or no feature of the table.
    Truth feature(std::size_t begin, std::size_t end) const {
        if (begin >= end) {
            return unknown();
        }
        const QueryToken &first = _tokens[begin];
        if (first.kind == QueryTokenKind::ident) {
            if (begin + 1 == end) {
                const MediaFeature *feature = featureNamed(first.name);
                return feature ? inBooleanContext(*feature) : unknown();
            }
            std::size_t at = begin + 2;
            const std::optional<Comparison> comparison = comparisonOf(_tokens[begin + 1].kind);
            if (_tokens[begin + 1].kind == QueryTokenKind::colon) {
                const std::optional<FeatureValue> given = value(at, end);
                return given && at == end ? plain(first.name, *given) : unknown();
            }
            const std::optional<FeatureValue> given = comparison ? value(at, end) : std::nullopt;
            return given && at == end ? ranged(first.name, *comparison, *given) : unknown();
        }
        std::size_t at = begin;
        const std::optional<FeatureValue> low = value(at, end);
        if (!low || at + 1 >= end || _tokens[at + 1].kind != QueryTokenKind::ident) {
            return unknown();
        }
        const std::optional<Comparison> comparison = comparisonOf(_tokens[at].kind);
        const std::string_view name = _tokens[at + 1].name;
        at += 2;
        if (!comparison) {
            return unknown();
        }
        Truth truth = ranged(name, mirrored(*comparison), *low);
        if (at == end) {
            return truth;
        }
        // Both comparisons the same way: both "<" or "<=", or both ">" or ">=".
        const std::optional<Comparison> second = comparisonOf(_tokens[at].kind);
        const auto less = [](Comparison c) {
            return c == Comparison::below || c == Comparison::atMost;
        };
        const auto greater = [](Comparison c) {
            return c == Comparison::above || c == Comparison::atLeast;
        };
        ++at;
        const std::optional<FeatureValue> high = second ? value(at, end) : std::nullopt;
        if (!high || at != end ||
            !((less(*comparison) && less(*second)) || (greater(*comparison) && greater(*second)))) {
            return unknown();
        }
        return conjunction(truth, ranged(name, *second, *high));
    }

    static Truth plain(std::string_view name, const FeatureValue &given) {
        Comparison comparison = Comparison::equal;
        constexpr std::string_view webkitPrefix = "-webkit-";
        std::string_view unprefixed = name;
        if (name.size() > webkitPrefix.size() &&
            equalsInLowerCase(name.substr(0, webkitPrefix.size()), webkitPrefix)) {
            unprefixed.remove_prefix(webkitPrefix.size());
        }
        const bool minimum = equalsInLowerCase(unprefixed.substr(0, 4), "min-");
        if (minimum || equalsInLowerCase(unprefixed.substr(0, 4), "max-")) {
            comparison = minimum ? Comparison::atLeast : Comparison::atMost;
            // The feature named without the prefix: -webkit-min-device-pixel-ratio is
            // -webkit-device-pixel-ratio's.
            std::string bare(name.substr(0, name.size() - unprefixed.size()));
            bare += unprefixed.substr(4);
            const MediaFeature *feature = featureNamed(bare);
            return feature && isRangeFeature(feature->kind) ? compared(*feature, comparison, given)
                                                            : unknown();
        }
        const MediaFeature *feature = featureNamed(name);
        return feature ? compared(*feature, comparison, given) : unknown();
    }

    static Truth ranged(std::string_view name, Comparison comparison, const FeatureValue &given) {
        const MediaFeature *feature = featureNamed(name);
        return feature && isRangeFeature(feature->kind) ? compared(*feature, comparison, given)
                                                        : unknown();
    }

    QueryTokens _read;
    const std::vector<QueryToken> &_tokens;
    // Each "(" or function's ")"; one that nothing closes runs to the end.
    const std::vector<std::size_t> &_closing;
};

// The box as one query litehtml reads.
std::string litehtmlQueryOf(const SizeBox &box) {
    std::string text = "all";
    const auto bound = [&text](const char *feature, std::int64_t size, const char *unit) {
        text += " and (";
        text += feature;
        text += ": " + std::to_string(size) + unit + ")";
    };
    constexpr const char *names[][2] = {{"min-width", "max-width"},
                                        {"min-height", "max-height"},
                                        {"min-aspect-ratio", "max-aspect-ratio"}};
    for (std::size_t axis = 0; axis < box.spans.size(); ++axis) {
        const char *unit = axis == ratioAxis ? "/100" : "px";
        if (box.spans[axis].lo > 0) {
            bound(names[axis][0], box.spans[axis].lo, unit);
        }
        if (box.spans[axis].hi < largestSize) {
            bound(names[axis][1], box.spans[axis].hi, unit);
        }
    }
    if (box.orientations != eitherOrientation) {
        text += box.orientations == portrait ? " and (orientation: portrait)"
                                             : " and (orientation: landscape)";
    }
    return text;
}

} // namespace

std::string mediaQueryListForLitehtml(std::string_view list) {
    QueryReader reader(list);
    std::vector<SizeBoxes> queries = reader.queries();
    std::string given;
    for (const SizeBoxes &query : queries) {
        for (const SizeBox &box : query.boxes) {
            if (box.whole()) {
                return "all";
            }
            given += given.empty() ? "" : ", ";
            given += litehtmlQueryOf(box);
        }
    }
    return given.empty() ? "not all" : given;
}

} // namespace platform::web
