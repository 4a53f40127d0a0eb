// How litehtml 0.6 takes a colour value of the page's style, measured on litehtml itself. It
// reads three kinds of value itself: "#" with 3 or 6 hexadecimal digits, values beginning with
// "rgb" in lower case (the numbers inside, up to four, read with atoi and the alpha with strtod,
// none of them held within its range: percentages, the "/" of the syntax with spaces and numbers
// beyond 255 come out wrong), and the 145 names of its own table in any case (CSS's names but
// indianred, indigo and rebeccapurple; mediumpurple and palevioletred three levels off). Any
// other value it hands to the container (resolve_color), and paints black what the container
// does not answer. The container answers with the colour a browser reads (CssColour): hsl(),
// hwb(), RGB(), the three names litehtml lacks.
//
// What litehtml stores is the text as written, read at each use; var() it replaces by the
// custom property of the element or its ancestors when that is set, at the time the declaration
// is applied to the element.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

enum class ColourReading {
    // litehtml, with the container's answers, shows the colour a browser shows: the same to
    // within three levels of 255 a channel (litehtml cuts off an alpha's fraction where
    // browsers round it, and two names of its table are three levels off). inherit too, which
    // litehtml reads itself.
    asBrowsersRead,
    // It shows another colour (black, mostly) where a browser shows one or none; some of them
    // it shows as a browser does when spelt for the container (speltForContainer).
    misread,
    // What these stand for only the element tells, and litehtml reads none of them (black):
    // currentcolor, initial, and unset (revert and revert-layer with it).
    currentColour,
    initial,
    unset,
    // A value with var(): what litehtml puts in its place, where the element or an ancestor
    // has the custom property; unset, as in a browser, where none has or it holds no colour.
    variable,
};

ColourReading litehtmlReadingOf(std::string_view value);

// The properties litehtml takes colours from, as it stores them (shorthands split).
inline constexpr const char *litehtmlColourProperties[] = {"color",
                                                           "background-color",
                                                           "border-left-color",
                                                           "border-right-color",
                                                           "border-top-color",
                                                           "border-bottom-color"};

// The value spelt another way CSS spells it, which litehtml does not read itself but hands to
// the container: a form feed (white space to CSS) before a "#", capitals for a leading "rgb".
// Nothing for a value that begins with neither. Where litehtml misreads a value the container
// reads, so spelt it shows the colour a browser shows.
std::optional<std::string> speltForContainer(std::string_view value);

// The container's answer to litehtml for a value it does not read itself: the colour a browser
// reads there, written so that litehtml reads it back exactly; empty (litehtml's black) for a
// value that names no colour.
std::string colourForLitehtml(std::string_view value);

} // namespace platform::web
