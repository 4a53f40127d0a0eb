// A small reader of the colour grammar of CSS Color 4, in one pass over the value: a named
// colour, a hexadecimal colour, or one of the functions rgb, rgba, hsl, hsla and hwb with their
// components. Conversions follow the CSS Color 4 algorithms; channels are rounded half up, as
// browsers round them.
#include "platform/web/css/CssColour.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssWhiteSpace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace platform::web {
namespace {

struct NamedColour {
    std::string_view name;
    std::uint32_t rgb;
};

// CSS Color 4's named colours, in the order of their names (a lookup halves the range).
constexpr NamedColour namedColours[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};
// Checked while compiling, so an entry added out of order fails the build instead of making the
// std::lower_bound in namedColour miss names. The order is that of std::string_view's comparison,
// byte by byte, which for these lower-case names is alphabetical.
static_assert(std::is_sorted(std::begin(namedColours), std::end(namedColours),
                             [](const NamedColour &a, const NamedColour &b) {
                                 return a.name < b.name;
                             }));

// Length of the longest name in the table. namedColour's buffer has this many characters, so a
// longer text is turned away before anything is copied into it.
constexpr std::size_t longestName = 20; // lightgoldenrodyellow

// A channel's level from 0 to 255, held within them and rounded half up.
std::uint8_t channelLevel(double levels) {
    // Clamping before adding 0.5 keeps the cast within a byte. For example, 127.5 becomes
    // floor(128.0) = 128 and 127.49 becomes 127, while -20 and 1e300 end as 0 and 255.
    return static_cast<std::uint8_t>(std::floor(std::clamp(levels, 0.0, 255.0) + 0.5));
}

// Unpacks a table entry written as 0xRRGGBB: each cast keeps the low eight bits of the shifted
// value. A named colour is always opaque.
CssColour fromRgb(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb), 255};
}

// Lower-cases the name into a fixed buffer on the stack, so no string is allocated. It then tests
// transparent, which the table does not hold, and only after that searches the sorted table;
// "RebeccaPurple" becomes "rebeccapurple" and is found.
std::optional<CssColour> namedColour(std::string_view name) {
    // This must come before the copy: std::transform writes one character per character of the
    // name into a buffer of longestName.
    if (name.size() > longestName) {
        return std::nullopt;
    }
    std::array<char, longestName> buffer{};
    std::transform(name.begin(), name.end(), buffer.begin(), asciiLowerCase);
    const std::string_view lower(buffer.data(), name.size());
    if (lower == "transparent") {
        return CssColour{0, 0, 0, 0};
    }
    // lower_bound gives the first entry not less than the key, which is the match when there is
    // one. An absent name yields the entry after where it would sit, or the end, so both cases are
    // checked below.
    const auto found = std::lower_bound(
        std::begin(namedColours), std::end(namedColours), lower,
        [](const NamedColour &colour, std::string_view key) { return colour.name < key; });
    if (found == std::end(namedColours) || found->name != lower) {
        return std::nullopt;
    }
    return fromRgb(found->rgb);
}

// Value of one hexadecimal digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = asciiLowerCase(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Digits are read before their count is checked. At most eight are read, so a longer text also
// falls to the default case, and a non-hexadecimal character among the first eight fails at once.
std::optional<CssColour> hexadecimalColour(std::string_view digits) {
    std::array<int, 8> value{};
    for (std::size_t at = 0; at < digits.size() && at < value.size(); ++at) {
        if ((value[at] = hexDigit(digits[at])) < 0) {
            return std::nullopt;
        }
    }
    // One digit stands for a byte of two equal digits: d * 17 equals d * 16 + d, so "f" gives 255
    // and "8" gives 136, as "#f80" means "#ff8800".
    const auto single = [&value](int at) { return static_cast<std::uint8_t>(value[at] * 17); };
    // Two digits, the high one first, as one byte: "80" gives 8 * 16 + 0 = 128.
    const auto pair = [&value](int at) {
        return static_cast<std::uint8_t>(value[at] * 16 + value[at + 1]);
    };
    // The count picks the form; in the 4- and 8-digit forms the alpha comes last.
    switch (digits.size()) {
    case 3:
        return CssColour{single(0), single(1), single(2), 255};
    case 4:
        return CssColour{single(0), single(1), single(2), single(3)};
    case 6:
        return CssColour{pair(0), pair(2), pair(4), 255};
    case 8:
        return CssColour{pair(0), pair(2), pair(4), pair(6)};
    default:
        return std::nullopt;
    }
}

// One argument of a colour function: a number, a percentage, an angle (in degrees) or none.
struct ColourComponent {
    // kind has no default value. value holds degrees for an angle, the number as written for a
    // percentage (50% is 50), and 0 for none.
    enum class Kind { number, percentage, angle, none } kind;
    double value = 0;
};

// Reads a function's arguments from after its "(" to the end of the value, where its ")" is.
class ColourArgumentReader {
public:
    explicit ColourArgumentReader(std::string_view text) : _text(text) {}

    // A component starting with a letter is the word none, in any case, or fails. Otherwise it is
    // a number followed by "%", by a unit of angle, or by nothing. For example, "0.5turn" reads as
    // an angle of 180 and "5px" fails.
    std::optional<ColourComponent> component() {
        skipSpaces();
        const std::size_t start = _at;
        while (_at < _text.size() && isIdentifierLetter(_text[_at])) {
            ++_at;
        }
        if (_at > start) {
            if (equalsInLowerCase(_text.substr(start, _at - start), "none")) {
                return ColourComponent{ColourComponent::Kind::none, 0};
            }
            return std::nullopt;
        }
        const std::optional<double> number = readNumber();
        if (!number) {
            return std::nullopt;
        }
        if (_at < _text.size() && _text[_at] == '%') {
            ++_at;
            return ColourComponent{ColourComponent::Kind::percentage, *number};
        }
        const std::size_t unitStart = _at;
        while (_at < _text.size() && isIdentifierLetter(_text[_at])) {
            ++_at;
        }
        const std::string_view unit = _text.substr(unitStart, _at - unitStart);
        if (unit.empty()) {
            return ColourComponent{ColourComponent::Kind::number, *number};
        }
        // Degrees per unit: 100grad is 90 degrees and 1rad is about 57.3.
        constexpr std::pair<std::string_view, double> degreesPer[] = {
            {"deg", 1}, {"grad", 0.9}, {"rad", 180 / std::numbers::pi}, {"turn", 360}};
        for (const auto &[name, degrees] : degreesPer) {
            if (equalsInLowerCase(unit, name)) {
                return ColourComponent{ColourComponent::Kind::angle, *number * degrees};
            }
        }
        return std::nullopt;
    }

    // Takes the separator if it comes next.
    bool take(char separator) {
        // Spaces are skipped even when the separator is absent, so the next read starts at the
        // following token either way.
        skipSpaces();
        if (_at < _text.size() && _text[_at] == separator) {
            ++_at;
            return true;
        }
        return false;
    }

    // Whether only the function's ")" is left, or nothing: a value's last ")" may be missing.
    bool atEnd() {
        skipSpaces();
        return _at == _text.size() || (_at + 1 == _text.size() && _text[_at] == ')');
    }

private:
    // ASCII letters only, for the word none and for units; a digit, "-" or "%" ends a word.
    static bool isIdentifierLetter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipSpaces() {
        while (_at < _text.size() && isCssSpace(_text[_at])) {
            ++_at;
        }
    }

    // Looks ahead without moving _at; readNumber uses it to decide how far the number reaches
    // before it takes anything.
    std::size_t digitsFrom(std::size_t at) const {
        std::size_t end = at;
        while (end < _text.size() && isDigit(_text[end])) {
            ++end;
        }
        return end - at;
    }

    // A CSS number: a sign, digits with at most one "." followed by digits, and an exponent.
    std::optional<double> readNumber() {
        // Works on a local position and moves _at only on success, so a failed read leaves the
        // reader where it was. The sign is noted and stepped over, because std::from_chars takes
        // no leading "+"; it is applied to the result at the end.
        std::size_t at = _at;
        const bool negative = at < _text.size() && _text[at] == '-';
        at += at < _text.size() && (_text[at] == '-' || _text[at] == '+') ? 1 : 0;
        const std::size_t mantissa = at;
        at += digitsFrom(at);
        // A "." is part of the number only with a digit after it. In "5." the number ends at 5 and
        // the "." is left over; no later step of readArguments takes a ".", so the colour is not
        // read.
        if (at < _text.size() && _text[at] == '.' && digitsFrom(at + 1) > 0) {
            at += 1 + digitsFrom(at + 1);
        }
        // No digit before or after a ".": "-" alone or "+." is no number.
        if (at == mantissa) {
            return std::nullopt;
        }
        // An "e" is part of the number only with digits after it. In "1e" it stays behind and is
        // read as a unit, which matches no angle. tiny records a negative exponent for the
        // out-of-range case below.
        bool tiny = false;
        if (at < _text.size() && (_text[at] == 'e' || _text[at] == 'E')) {
            std::size_t exponent = at + 1;
            tiny = exponent < _text.size() && _text[exponent] == '-';
            exponent +=
                exponent < _text.size() && (_text[exponent] == '-' || _text[exponent] == '+') ? 1
                                                                                              : 0;
            if (digitsFrom(exponent) > 0) {
                at = exponent + digitsFrom(exponent);
            }
        }
        double value = 0;
        // Parses from the first digit, so the sign is not in the span; the whole span must be
        // taken or the number fails.
        const auto [end, error] =
            std::from_chars(_text.data() + mantissa, _text.data() + at, value);
        if (end != _text.data() + at) {
            return std::nullopt;
        }
        if (error == std::errc::result_out_of_range) {
            // Beyond what a double holds: as good as nothing, or held at a channel's end as any
            // large number is.
            value = tiny ? 0 : 1e300;
        }
        // _at moves past the number only here. For example, "1e999" reads as 1e300, which
        // channelLevel later holds at 255, and "1e-999" reads as 0.
        _at = at;
        return negative ? -value : value;
    }

    std::string_view _text;
    std::size_t _at = 0;
};

// rgb also serves rgba, and hsl serves hsla, as readCssColour maps the spellings.
enum class ColourFunction { rgb, hsl, hwb };

// The three components and the alpha of a colour function, in the syntax of commas (legacy) or of
// spaces with the alpha after "/"; which kinds each may be is checked by the caller.
struct ColourArguments {
    // The three components in the order written. alpha is empty when none was written. commas is
    // true when a comma follows the first component, and that choice binds the rest.
    std::array<ColourComponent, 3> components;
    std::optional<ColourComponent> alpha;
    bool commas = false;
};

// The separator after the first component decides the syntax. With a comma, a comma must also come
// before the third component, and one more may come before an alpha. Without it, spaces part the
// components and an alpha follows "/". So "255, 136, 0, .5" and "255 136 0 / 50%" both read, while
// "255 136, 0" fails because a comma is no component.
std::optional<ColourArguments> readArguments(std::string_view text) {
    ColourArgumentReader arguments(text);
    ColourArguments read;
    for (std::size_t index = 0; index < read.components.size(); ++index) {
        if (index == 1) {
            read.commas = arguments.take(',');
        } else if (index == 2 && read.commas && !arguments.take(',')) {
            return std::nullopt;
        }
        std::optional<ColourComponent> component = arguments.component();
        if (!component) {
            return std::nullopt;
        }
        read.components[index] = *component;
    }
    if (read.commas ? arguments.take(',') : arguments.take('/')) {
        read.alpha = arguments.component();
        if (!read.alpha) {
            return std::nullopt;
        }
    }
    // After the alpha, or after the third component, only ")" or the end may remain; "1 2 3 4"
    // fails here.
    if (!arguments.atEnd()) {
        return std::nullopt;
    }
    return read;
}

// Linear search of a short list of kinds.
bool kindIsOneOf(ColourComponent::Kind kind, std::initializer_list<ColourComponent::Kind> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// No alpha means opaque. A percentage is of 255 and a number is a fraction, so 50% and .5 both
// give 127.5, which rounds to 128; none counts as 0 and gives 0.
std::uint8_t alphaOf(const std::optional<ColourComponent> &alpha) {
    if (!alpha) {
        return 255;
    }
    return channelLevel(255 * (alpha->kind == ColourComponent::Kind::percentage ? alpha->value / 100
                                                                                : alpha->value));
}

// Hue, saturation and lightness (fractions) to red, green and blue, as CSS Color 4 converts them.
std::array<double, 3> rgbOfHsl(double hue, double saturation, double lightness) {
    // fmod keeps the sign, so -30 stays -30 and is then moved to 330; 400 becomes 40.
    hue = std::fmod(hue, 360);
    hue += hue < 0 ? 360 : 0;
    // Example for hsl(32, 100%, 50%): part(0) has k = 1.07 and gives 0.5 + 0.5 = 1. part(8) has k
    // = 9.07 and gives 0.5 + 0.5 * 0.067 ≈ 0.533. part(4) has k = 5.07 and gives 0. These are
    // levels 255, 136 and 0.
    const auto part = [&](double n) {
        const double k = std::fmod(n + hue / 30, 12);
        const double a = saturation * std::min(lightness, 1 - lightness);
        return lightness - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return {part(0), part(8), part(4)};
}

// Checks which kinds the components may have for each function and syntax, turns them into levels
// from 0 to 255, then rounds each with channelLevel and adds the alpha.
std::optional<CssColour> colourFunction(ColourFunction kind, std::string_view argumentText) {
    const std::optional<ColourArguments> read = readArguments(argumentText);
    if (!read) {
        return std::nullopt;
    }
    using Kind = ColourComponent::Kind;
    const auto &[first, second, third] = read->components;
    // The alpha may be a number, a percentage or none, never an angle; none is allowed only in the
    // syntax of spaces.
    if (read->alpha &&
        !kindIsOneOf(read->alpha->kind, {Kind::number, Kind::percentage, Kind::none})) {
        return std::nullopt;
    }
    if (read->commas && read->alpha && read->alpha->kind == Kind::none) {
        return std::nullopt;
    }
    // Levels from 0 to 255.
    std::array<double, 3> rgb{};
    // With commas, all three components must share one kind, all numbers or all percentages. With
    // spaces they may mix and may be none, which counts as 0. A percentage is of 255: 53% gives
    // 135.15, which rounds to 135.
    if (kind == ColourFunction::rgb) {
        for (const ColourComponent &component : read->components) {
            if (read->commas
                    ? component.kind != first.kind ||
                          !kindIsOneOf(component.kind, {Kind::number, Kind::percentage})
                    : !kindIsOneOf(component.kind, {Kind::number, Kind::percentage, Kind::none})) {
                return std::nullopt;
            }
        }
        for (std::size_t index = 0; index < rgb.size(); ++index) {
            const ColourComponent &component = read->components[index];
            rgb[index] =
                component.kind == Kind::percentage ? component.value * 255 / 100 : component.value;
        }
    } else {
        // hwb has no syntax of commas, so with commas only hsl gets past this point.
        if (kind == ColourFunction::hwb && read->commas) {
            return std::nullopt;
        }
        // With commas, a hue and two percentages; with spaces, numbers or none as well.
        const bool hue = first.kind == Kind::number || first.kind == Kind::angle ||
                         (!read->commas && first.kind == Kind::none);
        const auto part = [commas = read->commas](const ColourComponent &component) {
            return component.kind == Kind::percentage ||
                   (!commas && (component.kind == Kind::number || component.kind == Kind::none));
        };
        if (!hue || !part(second) || !part(third)) {
            return std::nullopt;
        }
        // Numbers stand for percentages here.
        const double one = std::clamp(second.value / 100, 0.0, 1.0);
        // Values outside 0% to 100% are held at the nearest end: 150% counts as 1.
        const double other = std::clamp(third.value / 100, 0.0, 1.0);
        // For hsl, one and other are saturation and lightness; for hwb, they are whiteness and
        // blackness.
        if (kind == ColourFunction::hsl) {
            rgb = rgbOfHsl(first.value, one, other);
        } else if (one + other >= 1) {
            rgb.fill(one / (one + other));
        } else {
            // Otherwise the pure hue (full saturation, half lightness) is scaled into the range
            // between whiteness and blackness: hwb(32 0% 0%) keeps the levels of hsl(32, 100%,
            // 50%).
            rgb = rgbOfHsl(first.value, 1, 0.5);
            for (double &part : rgb) {
                part = part * (1 - one - other) + one;
            }
        }
        // The conversions above work in fractions from 0 to 1, and rgb holds levels.
        for (double &part : rgb) {
            part *= 255;
        }
    }
    return CssColour{channelLevel(rgb[0]), channelLevel(rgb[1]), channelLevel(rgb[2]),
                     alphaOf(read->alpha)};
}

} // namespace

// After trimming, the first character and the presence of a "(" choose the reader: "#" leads to
// hexadecimal digits, no "(" to a name, and anything else to a function.
std::optional<CssColour> readCssColour(std::string_view text) {
    text = withoutCssSpaces(text);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.front() == '#') {
        return hexadecimalColour(text.substr(1));
    }
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) {
        return namedColour(text);
    }
    // The name is everything before "(", with no space allowed: "rgb (0 0 0)" has the name "rgb "
    // and matches no function. An empty argument text passes the check below and fails in
    // readArguments.
    const std::string_view name = text.substr(0, open);
    const std::string_view arguments = text.substr(open + 1);
    // Nothing nests in these functions: calc() and var() are not read.
    if (arguments.find('(') != std::string_view::npos ||
        arguments.find(')') < arguments.size() - 1) {
        // A ")" may only be the last character, so "rgb(0 0 0)x" is turned away.
        return std::nullopt;
    }
    constexpr std::pair<std::string_view, ColourFunction> functions[] = {
        {"rgb", ColourFunction::rgb},
        {"rgba", ColourFunction::rgb},
        {"hsl", ColourFunction::hsl},
        {"hsla", ColourFunction::hsl},
        {"hwb", ColourFunction::hwb}};
    for (const auto &[spelling, kind] : functions) {
        if (equalsInLowerCase(name, spelling)) {
            return colourFunction(kind, arguments);
        }
    }
    return std::nullopt;
}

// The whole trimmed text must equal a spelling, so a keyword followed by anything else, such as
// "inherit !important", matches none.
std::optional<CssColourKeyword> readCssColourKeyword(std::string_view text) {
    text = withoutCssSpaces(text);
    constexpr std::pair<std::string_view, CssColourKeyword> keywords[] = {
        {"currentcolor", CssColourKeyword::currentColour},
        {"inherit", CssColourKeyword::inherit},
        {"initial", CssColourKeyword::initial},
        {"unset", CssColourKeyword::unset},
        {"revert", CssColourKeyword::unset},
        {"revert-layer", CssColourKeyword::unset}};
    for (const auto &[spelling, keyword] : keywords) {
        if (equalsInLowerCase(text, spelling)) {
            return keyword;
        }
    }
    return std::nullopt;
}

} // namespace platform::web
