#include "platform/web/css/OverflowForLitehtml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::web::OverflowClip;
using platform::web::overflowClipOf;
using platform::web::overflowForLitehtml;

const char *const asWritten = "as written";

// Each overflow declaration as the two axes' keywords the web view's elements read.
TEST(OverflowForLitehtmlTest, DeclarationsReachTheElementsAsTheAxesKeywords) {
    const struct {
        const char *name;
        const char *value;
        const char *given;
    } cases[] = {
        {"overflow", "hidden auto", "overflow-x: hidden; overflow-y: auto"},
        {"overflow", "visible scroll", "overflow-x: visible; overflow-y: scroll"},
        {"overflow", "visible", "overflow-x: visible; overflow-y: visible"},
        {"overflow", "Clip !important", "overflow-x: clip !important; overflow-y: clip !important"},
        {"overflow", "overlay", "overflow-x: auto; overflow-y: auto"},
        // An axis stays an axis, which a later one sets again (a visible one too), as written
        // where the elements read it so.
        {"overflow-y", "auto", asWritten},
        {"overflow-x", "visible", asWritten},
        {"overflow-y", "auto !important", asWritten},
        {"overflow-x", " Hidden ", "overflow-x: hidden"},
        {"overflow-y", "overlay", "overflow-y: auto"},
        {"overflow-y", "auto ! IMPORTANT", "overflow-y: auto !important"},
        // What no browser reads, and values only the element can tell, stay as written.
        {"overflow-y", "auto hidden", asWritten},
        {"overflow-y", "sideways", asWritten},
        {"overflow", "hidden auto scroll", asWritten},
        {"overflow", "inherit", asWritten},
        {"overflow-x", "var(--x)", asWritten},
        {"overflow-y", "auto !importan", asWritten},
        {"overflow-y", "", asWritten},
        {"overflow-wrap", "break-word", asWritten},
    };
    for (const auto &c : cases) {
        const std::optional<std::string> given = overflowForLitehtml(c.name, c.value);
        EXPECT_EQ(given.value_or(asWritten), c.given) << c.name << ": " << c.value;
    }
}

// How a box clips by its axes, as CSS Overflow 3 computes them: a visible axis beside one that
// scrolls (hidden, scroll, auto) computes to auto, beside clip it stays visible.
TEST(OverflowForLitehtmlTest, TheAxesClipAsABrowserComputesThem) {
    const struct {
        const char *horizontal;
        const char *vertical;
        OverflowClip clip;
    } cases[] = {
        {"visible", "visible", {false, false, false}},
        {"hidden", "visible", {true, true, true}},
        {"visible", "auto", {true, true, true}},
        {"scroll", "scroll", {true, true, true}},
        {"clip", "visible", {true, false, false}},
        {"visible", "Clip", {false, true, false}},
        {"clip", "clip", {true, true, false}},
        {"clip", "auto", {true, true, true}},
        {"overlay", "visible", {true, true, true}},
        // What is no keyword is the initial value, visible.
        {"initial", "sideways", {false, false, false}},
        {"", "hidden", {true, true, true}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(overflowClipOf(c.horizontal, c.vertical), c.clip)
            << c.horizontal << " " << c.vertical;
    }
}

} // namespace
