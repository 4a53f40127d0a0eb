#include "platform/web/css/OverflowForLitehtml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::web::overflowForLitehtml;

const char *const asWritten = "as written";

// Each overflow declaration as a browser reads it (CSS Overflow 3), given as litehtml reads it
// alike: one keyword for both axes, the one that clips.
TEST(OverflowForLitehtmlTest, TheAxesReachLitehtmlAsTheOverflowItReads) {
    const struct {
        const char *name;
        const char *value;
        const char *given;
    } cases[] = {
        {"overflow-y", "auto", "overflow: auto"},
        {"overflow-x", " hidden ", "overflow: hidden"},
        {"overflow-x", "scroll", "overflow: scroll"},
        {"overflow-y", "CLIP", "overflow: hidden"},
        {"overflow-x", "overlay", "overflow: auto"},
        {"overflow-y", "auto !important", "overflow: auto !important"},
        {"overflow-y", "auto ! IMPORTANT", "overflow: auto !important"},
        // One axis visible decides nothing: the other may clip both.
        {"overflow-y", "visible", ""},
        {"overflow-x", "visible !important", ""},
        // Both axes in one: litehtml reads one word.
        {"overflow", "hidden auto", "overflow: hidden"},
        {"overflow", "visible scroll", "overflow: scroll"},
        {"overflow", "visible visible", "overflow: visible"},
        {"overflow", "clip", "overflow: hidden"},
        // litehtml reads its keywords in lower case alone.
        {"overflow", "HIDDEN", "overflow: hidden"},
        {"overflow", "hidden", asWritten},
        {"overflow", "auto !important", asWritten},
        // What no browser reads, and values only the element can tell, stay as written.
        {"overflow-y", "auto hidden", asWritten},
        {"overflow-y", "sideways", asWritten},
        {"overflow", "hidden auto scroll", asWritten},
        {"overflow-y", "inherit", asWritten},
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

} // namespace
