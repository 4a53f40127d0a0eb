#include "platform/web/css/CssColour.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace platform::web {
void PrintTo(const CssColour &colour, std::ostream *stream) {
    *stream << "(" << int(colour.red) << ", " << int(colour.green) << ", " << int(colour.blue)
            << ", " << int(colour.alpha) << ")";
}
} // namespace platform::web

namespace {

using platform::web::CssColour;
using platform::web::readCssColour;

// What Chromium 156 computes for the value (getComputedStyle, the alpha as a level of 255);
// nothing where it finds the value invalid, or where it reads a colour this reader leaves to
// the element or does not read (last rows).
TEST(CssColourTest, ReadsColoursAsBrowsersDo) {
    const struct {
        const char *value;
        std::optional<CssColour> colour;
    } cases[] = {
        {"#f80", CssColour{255, 136, 0, 255}},
        {"#F80C", CssColour{255, 136, 0, 204}},
        {"#ff8800", CssColour{255, 136, 0, 255}},
        {"#ff880080", CssColour{255, 136, 0, 128}},
        {"#ff8800800", std::nullopt},
        {"#gg0000", std::nullopt},
        {"#", std::nullopt},
        {" red ", CssColour{255, 0, 0, 255}},
        {"RebeccaPurple", CssColour{102, 51, 153, 255}},
        {"IndianRed", CssColour{205, 92, 92, 255}},
        {"indigo", CssColour{75, 0, 130, 255}},
        {"transparent", CssColour{0, 0, 0, 0}},
        {"blakc", std::nullopt},
        // Commas: all numbers or all percentages, three of them or four with the alpha, either
        // name.
        {"rgb(100%, 53%, 0%)", CssColour{255, 135, 0, 255}},
        {"rgba(255, 136, 0, .5)", CssColour{255, 136, 0, 128}},
        {"rgb(255, 136, 0, 0.5)", CssColour{255, 136, 0, 128}},
        {"rgb( 10 , 20 , 30 )", CssColour{10, 20, 30, 255}},
        {"rgb(255, 53%, 0)", std::nullopt},
        {"rgb(255, 136, none)", std::nullopt},
        {"rgb(10,20,30,)", std::nullopt},
        {"rgb(,10,20,30)", std::nullopt},
        // Spaces: any mix, none, the alpha after "/".
        {"rgb(255 136 0)", CssColour{255, 136, 0, 255}},
        {"rgba(255 136 0)", CssColour{255, 136, 0, 255}},
        {"RGB(0 255 0)", CssColour{0, 255, 0, 255}},
        {"rgb(255 53% none / 50%)", CssColour{255, 135, 0, 128}},
        {"rgb(none none none)", CssColour{0, 0, 0, 255}},
        {"rgb(255 136 0 0.5)", std::nullopt},
        {"rgb(255, 136 0)", std::nullopt},
        {"rgb(1 2 3)x", std::nullopt},
        // Held within range, halves rounded up, exponents, a missing last ")".
        {"rgb(300 -20 127.5)", CssColour{255, 0, 128, 255}},
        {"rgb(1.5, 2.5, 127.5)", CssColour{2, 3, 128, 255}},
        {"rgb(255 136 0 / 150%)", CssColour{255, 136, 0, 255}},
        {"rgb(255 0 0 / -1)", CssColour{255, 0, 0, 0}},
        {"rgb(2.55e2 0 0)", CssColour{255, 0, 0, 255}},
        {"rgb(255 0 0", CssColour{255, 0, 0, 255}},
        // Hues in any unit, numbers for percentages with spaces only.
        {"hsl(32, 100%, 50%)", CssColour{255, 136, 0, 255}},
        {"hsla(32deg 100% 50% / .5)", CssColour{255, 136, 0, 128}},
        {"hsl(0.5turn 100% 50%)", CssColour{0, 255, 255, 255}},
        {"hsl(3.14159rad 100% 50%)", CssColour{0, 255, 255, 255}},
        {"hsl(200grad 100% 50%)", CssColour{0, 255, 255, 255}},
        {"hsl(-120 100% 50%)", CssColour{0, 0, 255, 255}},
        {"hsl(none 100% 50%)", CssColour{255, 0, 0, 255}},
        {"hsl(120 100 50)", CssColour{0, 255, 0, 255}},
        {"hsl(120, 100, 50)", std::nullopt},
        {"hsl(120 150% -10%)", CssColour{0, 0, 0, 255}},
        {"hsl(120deg, 100%, 50%, 50%)", CssColour{0, 255, 0, 128}},
        {"HSL(120 100% 25%)", CssColour{0, 128, 0, 255}},
        {"hwb(32 0% 0%)", CssColour{255, 136, 0, 255}},
        {"hwb(0 20% 30%)", CssColour{179, 51, 51, 255}},
        {"hwb(0 60% 60%)", CssColour{128, 128, 128, 255}},
        {"hwb(90 10 10 / 0.25)", CssColour{128, 230, 26, 64}},
        {"hwb(0, 20%, 30%)", std::nullopt},
        // Colours browsers read that only the element tells, or that this reader leaves out.
        {"currentcolor", std::nullopt},
        {"inherit", std::nullopt},
        {"rgb(calc(255) 0 0)", std::nullopt},
        {"rgb(var(--r) 0 0)", std::nullopt},
        {"lab(50% 40 59)", std::nullopt},
        {"color-mix(in srgb, red, blue)", std::nullopt},
        {"oklch(70% 0.1 120)", std::nullopt},
        {"Canvas", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(readCssColour(c.value), c.colour) << c.value;
    }
}

const std::filesystem::path parsingTests = "/usr/share/python-tinycss2-common/css-parsing-tests";

// Reads the colours of a file of the CSS parsing tests that tinycss2 ships: pairs of a value and
// its colour ([red, green, blue, alpha], the alpha from 0 to 1 and the channels from 0 to
// `channelScale`), or null for no colour. A value with an escape or a comment reads as no
// colour here (the reader takes neither); the values CSS Color 4 reads where CSS Color 3 did
// not (`colour4Changes`) are left out: the table above reads them.
void expectColoursOf(const std::string &file, double channelScale,
                     const std::set<std::string> &colour4Changes = {}) {
    std::ifstream stream(parsingTests / file);
    ASSERT_TRUE(stream) << parsingTests / file << " (package python-tinycss2-common)";
    const nlohmann::json pairs = nlohmann::json::parse(stream);
    ASSERT_GT(pairs.size(), 100u);
    const auto level = [](double value, double scale) {
        return static_cast<int>(std::floor(std::clamp(value * scale, 0.0, 255.0) + 0.5));
    };
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
        const std::string value = pairs[at];
        if (colour4Changes.contains(value)) {
            continue;
        }
        const nlohmann::json &expected = pairs[at + 1];
        const std::optional<CssColour> read = readCssColour(value);
        if (!expected.is_array() || value.find('\\') != std::string::npos ||
            value.find("/*") != std::string::npos) {
            EXPECT_EQ(read, std::nullopt) << value;
            continue;
        }
        ASSERT_TRUE(read) << value;
        const int want[] = {level(expected[0], channelScale), level(expected[1], channelScale),
                            level(expected[2], channelScale), level(expected[3], 255)};
        const int got[] = {read->red, read->green, read->blue, read->alpha};
        for (int channel = 0; channel < 4; ++channel) {
            // Their values are rounded to a few digits.
            EXPECT_NEAR(got[channel], want[channel], 1) << value << ", channel " << channel;
        }
    }
}

TEST(CssColourTest, ReadsTheColoursOfTheCssParsingTests) {
    expectColoursOf("color3.json", 255,
                    {"rgb(0, 0, 0, 0)", "rgb(0%, 0%, 0%, 0%)", "rgb(0%, 0%, 0%, 0)",
                     "rgba(255, 255, 255, 0%)", "rgba(0, 0, 0)", "rgba(0%, 0%, 0%)",
                     "rgba(0%, 0%, 0%, 0%)", "hsl(30deg, 100%, 100%)", "hsl(0, 0%, 0%, 0%)",
                     "hsla(30deg, 100%, 100%, 1)", "hsla(0, 0%, 0%, 50%)"});
    expectColoursOf("color3_hsl.json", 255);
    expectColoursOf("color3_keywords.json", 1);
}

} // namespace
