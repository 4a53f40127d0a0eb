#include "platform/web/css/LonghandsForLitehtml.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using platform::web::longhandsForLitehtml;

// The longhands given, by name; "dropped" where none are.
std::map<std::string, std::string> longhandsOf(const char *name, const char *value) {
    const std::optional<std::string> given = longhandsForLitehtml(name, value);
    if (!given) {
        return {{"dropped", ""}};
    }
    std::map<std::string, std::string> longhands;
    std::size_t start = 0;
    while (start < given->size()) {
        const std::size_t end = std::min(given->find("; ", start), given->size());
        const std::string declaration = given->substr(start, end - start);
        const std::size_t colon = declaration.find(": ");
        longhands[declaration.substr(0, colon)] = declaration.substr(colon + 2);
        start = end + 2;
    }
    return longhands;
}

// Each shorthand read by the grammar of CSS Backgrounds and Borders 3 (the positions, sizes,
// repeats and boxes of a background; a border's width, style and colour in any order), written
// as litehtml reads it: the longhands a row names, each with the value litehtml is given.
TEST(LonghandsForLitehtmlTest, ShorthandsAreReadByTheirGrammar) {
    const struct {
        const char *name;
        const char *value;
        std::map<std::string, std::string> longhands;
    } cases[] = {
        // Positions of one to four words, keywords in percentages.
        {"background", "url(a.png) top", {{"background-position", "50% 0%"}}},
        {"background", "url(a.png) right", {{"background-position", "100% 50%"}}},
        {"background", "url(a.png) 10px", {{"background-position", "10px 50%"}}},
        {"background", "url(a.png) top left", {{"background-position", "0% 0%"}}},
        {"background", "url(a.png) center bottom", {{"background-position", "50% 100%"}}},
        {"background", "url(a.png) 1em 2PX", {{"background-position", "1em 2px"}}},
        {"background", "url(a.png) left 10px top 20%", {{"background-position", "10px 20%"}}},
        {"background", "url(a.png) right 25% bottom", {{"background-position", "75% 100%"}}},
        {"background", "url(a.png) center top 5px", {{"background-position", "50% 5px"}}},
        // An offset from the far edge in a length: at the edge, where litehtml can place it.
        {"background", "url(a.png) right 10px top", {{"background-position", "100% 0%"}}},
        {"background", "url(a.png) top 10px", {{"dropped", ""}}},
        {"background", "url(a.png) left right", {{"dropped", ""}}},
        {"background", "url(a.png) center 10px top", {{"dropped", ""}}},
        {"background", "url(a.png) 1px 2px 3px", {{"dropped", ""}}},
        // Sizes, after the position and a "/".
        {"background", "url(a.png) 0 0/contain", {{"background-size", "contain"}}},
        {"background", "url(a.png) center / auto 50%", {{"background-size", "auto 50%"}}},
        {"background", "url(a.png) / cover", {{"dropped", ""}}},
        {"background", "url(a.png) center / cover cover", {{"dropped", ""}}},
        {"background", "url(a.png) center / -1px", {{"dropped", ""}}},
        // Repeats, attachments and boxes.
        {"background", "url(a.png) repeat no-repeat", {{"background-repeat", "repeat-x"}}},
        {"background", "url(a.png) no-repeat round", {{"background-repeat", "repeat-y"}}},
        {"background", "url(a.png) space", {{"background-repeat", "repeat"}}},
        {"background", "url(a.png) repeat-x repeat-y", {{"dropped", ""}}},
        {"background", "url(a.png) local", {{"background-attachment", "scroll"}}},
        {"background",
         "url(a.png) content-box",
         {{"background-origin", "content-box"}, {"background-clip", "content-box"}}},
        {"background",
         "url(a.png) border-box padding-box",
         {{"background-origin", "border-box"}, {"background-clip", "padding-box"}}},
        // Colours, images and what litehtml cannot draw.
        {"background", "none", {{"background-image", "none"}, {"background-color", "transparent"}}},
        {"background", "rgb(255 0 0 / 50%)", {{"background-color", "RGB(255 0 0 / 50%)"}}},
        {"background", "url(\"a b.png\") red", {{"background-image", "url(\"a b.png\")"}}},
        {"background", "red blue", {{"dropped", ""}}},
        {"background", "blakc", {{"dropped", ""}}},
        {"background", "radial-gradient(red, blue)", {{"dropped", ""}}},
        {"background", "url(a.png), url(b.png)", {{"dropped", ""}}},
        {"background", "var(--bg) / cover", {{"dropped", ""}}},
        {"background", "inherit", {{"dropped", ""}}},
        {"background", "url(a.png", {{"dropped", ""}}},
        {"background",
         "red ! IMPORTANT",
         {{"background-color", "red !important"}, {"background-size", "auto !important"}}},
        {"background", "red !importantly", {{"dropped", ""}}},
        // Borders: any order, each once, keyword widths as browsers draw them.
        {"border",
         "red dotted thick",
         {{"border-width", "5px"}, {"border-style", "dotted"}, {"border-color", "red"}}},
        {"border",
         "solid",
         {{"border-width", "3px"}, {"border-style", "solid"}, {"border-color", "currentcolor"}}},
        {"border", "0", {{"border-width", "0"}, {"border-style", "none"}}},
        {"border-left",
         "#ff000080 2px",
         {{"border-left-width", "2px"}, {"border-left-color", "\f#ff000080"}}},
        {"border", "1px 2px", {{"dropped", ""}}},
        {"border", "-1px solid", {{"dropped", ""}}},
        {"border", "1px solid red blue", {{"dropped", ""}}},
        {"border", "1px solid 50%", {{"dropped", ""}}},
        // border-color: one to four colours, repeated as CSS repeats them.
        {"border-color",
         "red blue",
         {{"border-top-color", "red"},
          {"border-right-color", "blue"},
          {"border-bottom-color", "red"},
          {"border-left-color", "blue"}}},
        {"border-color",
         "red blue green",
         {{"border-bottom-color", "green"}, {"border-left-color", "blue"}}},
        {"border-color", "red blue green black white", {{"dropped", ""}}},
        {"border-color", "red 1px", {{"dropped", ""}}},
        {"margin", "0", {{"dropped", ""}}},
    };
    for (const auto &c : cases) {
        const std::map<std::string, std::string> given = longhandsOf(c.name, c.value);
        for (const auto &[name, value] : c.longhands) {
            const auto found = given.find(name);
            EXPECT_TRUE(found != given.end() && found->second == value)
                << c.name << ": " << c.value << " gives " << name << " "
                << (found != given.end() ? found->second : std::string("none")) << ", not "
                << value;
        }
    }
}

// A shorthand sets every longhand it stands for, each once, the initial value where it gives
// none, as a browser does: litehtml's own shorthands leave some as they were.
TEST(LonghandsForLitehtmlTest, EveryLonghandIsSet) {
    EXPECT_EQ(longhandsForLitehtml("background", "red"),
              "background-color: red; background-image: none; background-repeat: repeat; "
              "background-attachment: scroll; background-position: 0% 0%; background-size: auto; "
              "background-origin: padding-box; background-clip: border-box");
    EXPECT_EQ(longhandsForLitehtml("border-bottom", "dashed"),
              "border-bottom-width: 3px; border-bottom-style: dashed; "
              "border-bottom-color: currentcolor");
}

} // namespace
