// litehtml's own reading through its colour functions (web_color), the browsers' through
// CssColour.
#include "platform/web/css/LitehtmlColourReading.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssColour.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace platform::web {
namespace {

// Levels of 255 a channel may differ by and still be the same colour to the eye.
constexpr int sameColourLevels = 3;

bool holdsVariable(std::string_view value) {
    constexpr std::string_view var = "var(";
    return std::search(value.begin(), value.end(), var.begin(), var.end(),
                       [](char a, char b) { return asciiLowerCase(a) == b; }) != value.end();
}

// The names of litehtml's table in lower case, in order: it looks a name up in any case.
const std::vector<std::string> &litehtmlsNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> lower;
        for (const litehtml::def_color *colour = litehtml::g_def_colors; colour->name != nullptr;
             ++colour) {
            std::string name = colour->name;
            std::transform(name.begin(), name.end(), name.begin(), asciiLowerCase);
            lower.push_back(std::move(name));
        }
        std::sort(lower.begin(), lower.end());
        return lower;
    }();
    return names;
}

// Whether litehtml reads the value itself rather than asking the container (web_color's
// from_string): "#...", "rgb..." in lower case, and the names of its table.
bool litehtmlReadsItself(const std::string &value) {
    if (value.starts_with('#') || value.starts_with("rgb")) {
        return true;
    }
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLowerCase);
    return std::binary_search(litehtmlsNames().begin(), litehtmlsNames().end(), lower);
}

bool sameColour(const litehtml::web_color &shown, const CssColour &meant) {
    const auto near = [](int a, int b) { return std::abs(a - b) <= sameColourLevels; };
    return near(shown.red, meant.red) && near(shown.green, meant.green) &&
           near(shown.blue, meant.blue) && near(shown.alpha, meant.alpha);
}

} // namespace

ColourReading litehtmlReadingOf(std::string_view value) {
    if (holdsVariable(value)) {
        return ColourReading::variable;
    }
    if (const std::optional<CssColourKeyword> keyword = readCssColourKeyword(value)) {
        switch (*keyword) {
        case CssColourKeyword::currentColour:
            return ColourReading::currentColour;
        case CssColourKeyword::inherit:
            return ColourReading::asBrowsersRead;
        case CssColourKeyword::initial:
            return ColourReading::initial;
        case CssColourKeyword::unset:
            return ColourReading::unset;
        }
    }
    const std::optional<CssColour> meant = readCssColour(value);
    if (!meant) {
        return ColourReading::misread;
    }
    const std::string text(value);
    if (!litehtmlReadsItself(text)) {
        // The container's answer is the browsers' reading.
        return ColourReading::asBrowsersRead;
    }
    return sameColour(litehtml::web_color::from_string(text.c_str(), nullptr), *meant)
               ? ColourReading::asBrowsersRead
               : ColourReading::misread;
}

std::optional<std::string> speltForContainer(std::string_view value) {
    if (value.starts_with('#')) {
        return "\f" + std::string(value);
    }
    if (value.starts_with("rgb")) {
        return "RGB" + std::string(value.substr(3));
    }
    return std::nullopt;
}

std::string colourForLitehtml(std::string_view value) {
    const std::optional<CssColour> colour = readCssColour(value);
    if (!colour) {
        return {};
    }
    std::array<char, 64> text{};
    char *at = text.data();
    char *const end = text.data() + text.size();
    const auto append = [&](std::string_view part) {
        at = std::copy(part.begin(), part.end(), at);
    };
    append("rgba(");
    for (const std::uint8_t level : {colour->red, colour->green, colour->blue}) {
        at = std::to_chars(at, end, static_cast<int>(level)).ptr;
        append(", ");
    }
    // litehtml multiplies the alpha by 255 and cuts the fraction off: half a level above the
    // level reads back as the level. to_chars writes a point whatever the locale.
    at = std::to_chars(at, end, (colour->alpha + 0.5) / 255, std::chars_format::fixed, 6).ptr;
    append(")");
    return std::string(text.data(), at);
}

} // namespace platform::web
