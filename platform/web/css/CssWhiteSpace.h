// White space as CSS reads it between the words of a value or a query: space, tab, line feed,
// carriage return and form feed; and as litehtml reads it around a declaration's name and value:
// the same but the form feed. (litehtml splits some values at spaces alone.)
#pragma once

#include <string_view>

namespace platform::web {

inline bool isCssSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline std::string_view withoutCssSpaces(std::string_view text) {
    while (!text.empty() && isCssSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isCssSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

inline bool isLitehtmlSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline std::string_view withoutLitehtmlSpaces(std::string_view text) {
    while (!text.empty() && isLitehtmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isLitehtmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace platform::web
