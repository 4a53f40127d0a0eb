// A colour value of a style sheet read as browsers read it (CSS Color 4), for the web view to
// tell which of them litehtml reads and to read for it those it hands to the container. Read:
//
//   red, RebeccaPurple, transparent   the 148 named colours and transparent, in any case
//   #f80  #f808  #ff8800  #ff880080   3, 4, 6 or 8 hexadecimal digits
//   rgb(255, 136, 0)  rgba(100%, 53%, 0%, .5)             commas: all numbers or all percentages
//   rgb(255 136 0)  rgb(255 53% none / 50%)               spaces, an alpha after "/"
//   hsl(32, 100%, 50%)  hsla(32deg 100% 50% / .5)          hue in deg (the default), rad, grad,
//   hwb(32 0% 0%)                                          turn; hwb with spaces only
//
// Functions take either spelling (rgb and rgba, hsl and hsla) and any case; numbers out of range
// are held at the nearest end, as browsers do; a value's last ")" may be missing. Not read (no
// colour): var(), calc(), the colour spaces of CSS Color 4 beyond these (lab, lch, oklch,
// color(), color-mix()), the system colours, comments and escapes inside the value; nor the
// keywords that stand for a colour only the element tells, which readCssColourKeyword reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::web {

struct CssColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    // 0 transparent, 255 opaque.
    std::uint8_t alpha = 255;

    bool operator==(const CssColour &) const = default;
};

// The colour the text names, white space around it ignored; nothing when it names none.
std::optional<CssColour> readCssColour(std::string_view text);

// currentcolor (the element's colour) and the keywords of every property: inherit, initial,
// unset, and revert and revert-layer, which in a page's own style stand for what unset does
// for a colour.
enum class CssColourKeyword { currentColour, inherit, initial, unset };

// The keyword the text is, in any case, white space around it ignored; nothing when it is none.
std::optional<CssColourKeyword> readCssColourKeyword(std::string_view text);

} // namespace platform::web
