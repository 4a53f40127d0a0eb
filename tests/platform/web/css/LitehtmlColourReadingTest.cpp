#include "platform/web/css/LitehtmlColourReading.h"

#include <litehtml/litehtml.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using platform::web::colourForLitehtml;
using platform::web::ColourReading;
using platform::web::litehtmlReadingOf;
using platform::web::speltForContainer;

const char *nameOf(ColourReading reading) {
    switch (reading) {
    case ColourReading::asBrowsersRead:
        return "as browsers read";
    case ColourReading::misread:
        return "misread";
    case ColourReading::currentColour:
        return "current colour";
    case ColourReading::initial:
        return "initial";
    case ColourReading::unset:
        return "unset";
    case ColourReading::variable:
        return "variable";
    }
    return "?";
}

// What litehtml 0.6 showed for each value, measured (web_color::from_string, and pages drawn):
// the comments say what it shows where a browser shows another colour.
TEST(LitehtmlColourReadingTest, TellsWhichValuesLitehtmlShowsAsBrowsersDo) {
    using enum ColourReading;
    const struct {
        const char *value;
        ColourReading reading;
    } cases[] = {
        {"#f80", asBrowsersRead},
        {"#FF8800", asBrowsersRead},
        {"#ff880080", misread}, // black
        {"#f808", misread},     // black
        {"#ggg", misread},      // black, where a browser drops it
        {"#12345", misread},    // black
        {"rgb(1,2,3)", asBrowsersRead},
        {"rgba(1, 2, 3, 0.5)", asBrowsersRead}, // alpha 127, a browser's 128
        {"rgb(1 2 3)", asBrowsersRead},
        {"rgb(1 2 3 / 0.5)", misread},    // transparent: "/" is its alpha
        {"rgb(100%, 0%, 0%)", misread},   // rgb(100, 0, 0)
        {"rgb(300, 0, 0)", misread},      // rgb(44, 0, 0)
        {"rgb(1,,2,3)", misread},         // rgb(1, 2, 3), where a browser drops it
        {"RGB(1, 2, 3)", asBrowsersRead}, // the container's answer
        {"red", asBrowsersRead},
        {"RED", asBrowsersRead},
        {"transparent", asBrowsersRead},
        {"mediumpurple", asBrowsersRead}, // three levels off, as palevioletred
        {"palevioletred", asBrowsersRead},
        {"indianred", asBrowsersRead},              // the container's answer
        {"rebeccapurple", asBrowsersRead},          // the container's answer
        {"hsl(120, 100%, 25%)", asBrowsersRead},    // the container's answer
        {"hwb(0 20% 30%)", asBrowsersRead},         // the container's answer
        {"blakc", misread},                         // black
        {"color-mix(in srgb, red, blue)", misread}, // black
        {"lab(50% 40 59)", misread},                // black
        {"12px", misread},                          // black
        {"", misread},                              // black
        {"var(--x)", variable},
        {"VAR(--x)", variable},
        {"rgb(var(--r), 0, 0)", variable},
        {"currentColor", currentColour}, // black
        {" inherit", asBrowsersRead},    // litehtml's own
        {"initial", initial},            // black
        {"unset", unset},                // black
        {"revert", unset},               // black
        {"revert-layer", unset},         // black
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(nameOf(litehtmlReadingOf(c.value)), nameOf(c.reading)) << c.value;
    }
}

// Spelt for the container, what litehtml misreads and the container reads shows as a browser
// shows it; what neither reads stays misread, and what begins with neither "#" nor "rgb" has
// no such spelling.
TEST(LitehtmlColourReadingTest, SpeltForTheContainerTheMisreadColoursBrowsersReadReadAsTheyDo) {
    const struct {
        const char *value;
        const char *spelt;
        ColourReading reading;
    } cases[] = {
        {"#ff880080", "\f#ff880080", ColourReading::asBrowsersRead},
        {"#f808", "\f#f808", ColourReading::asBrowsersRead},
        {"rgb(1 2 3 / 0.5)", "RGB(1 2 3 / 0.5)", ColourReading::asBrowsersRead},
        {"rgba(100%, 0%, 0%, 50%)", "RGBa(100%, 0%, 0%, 50%)", ColourReading::asBrowsersRead},
        {"#ggg", "\f#ggg", ColourReading::misread},
        {"rgb(1,,2,3)", "RGB(1,,2,3)", ColourReading::misread},
        {"blakc", nullptr, ColourReading::misread},
    };
    for (const auto &c : cases) {
        const std::optional<std::string> spelt = speltForContainer(c.value);
        EXPECT_EQ(spelt, c.spelt != nullptr ? std::optional<std::string>(c.spelt) : std::nullopt)
            << c.value;
        if (spelt) {
            EXPECT_STREQ(nameOf(litehtmlReadingOf(*spelt)), nameOf(c.reading)) << c.value;
        }
    }
}

// litehtml's own table of names, made by others, against the browsers' names.
TEST(LitehtmlColourReadingTest, EveryNameOfLitehtmlsTableReadsAsBrowsersReadIt) {
    int names = 0;
    for (const litehtml::def_color *name = litehtml::g_def_colors; name->name != nullptr;
         ++name, ++names) {
        EXPECT_EQ(litehtmlReadingOf(name->name), ColourReading::asBrowsersRead) << name->name;
    }
    EXPECT_GT(names, 140);
}

// Read back by litehtml itself, the answer is the colour, for every level of alpha.
TEST(LitehtmlColourReadingTest, LitehtmlReadsTheContainersAnswerBackExactly) {
    for (int alpha = 0; alpha <= 255; ++alpha) {
        char value[16];
        std::snprintf(value, sizeof value, "#1a2b3c%02x", alpha);
        const std::string answer = colourForLitehtml(value);
        const litehtml::web_color read = litehtml::web_color::from_string(answer.c_str(), nullptr);
        EXPECT_EQ(read.red, 0x1a) << answer;
        EXPECT_EQ(read.green, 0x2b) << answer;
        EXPECT_EQ(read.blue, 0x3c) << answer;
        EXPECT_EQ(read.alpha, alpha) << answer;
    }
    EXPECT_EQ(colourForLitehtml("blakc"), "") << "no colour: litehtml's black";
    EXPECT_EQ(colourForLitehtml("var(--x)"), "");
}

} // namespace
