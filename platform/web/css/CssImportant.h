// A declaration's value and its `!important`, parted as CSS parts them: "!" and the word
// important in any case, with white space around either.
#pragma once

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssWhiteSpace.h"

#include <optional>
#include <string_view>

namespace platform::web {

struct ImportantValue {
    // Without white space around it.
    std::string_view value;
    bool important = false;
};

// None where a "!" is followed by anything but important.
inline std::optional<ImportantValue> importantValueOf(std::string_view value) {
    value = withoutCssSpaces(value);
    const std::size_t bang = value.rfind('!');
    if (bang == std::string_view::npos) {
        return ImportantValue{value, false};
    }
    if (!equalsInLowerCase(withoutCssSpaces(value.substr(bang + 1)), "important")) {
        return std::nullopt;
    }
    return ImportantValue{withoutCssSpaces(value.substr(0, bang)), true};
}

} // namespace platform::web
