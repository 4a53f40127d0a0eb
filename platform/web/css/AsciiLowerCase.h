// Names and keywords of a style compared as CSS and litehtml compare them: in any case of the
// letters A to Z alone, whatever the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace platform::web {

inline char asciiLowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string inAsciiLowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLowerCase);
    return lower;
}

// Whether the text is `lower` (written in lower case) in any case.
inline bool equalsInLowerCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(),
                      [](char a, char b) { return asciiLowerCase(a) == b; });
}

} // namespace platform::web
