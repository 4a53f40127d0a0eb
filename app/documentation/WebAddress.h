// Telling web addresses from file names in the texts that name the documentation's pages.
#pragma once

#include <cctype>
#include <string_view>

// Whether the text begins with a scheme ("http:", "file:"): a letter, then letters, digits,
// "+", "-" or ".", then a colon.
inline bool hasScheme(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    for (const char c : text.substr(1, colon - 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}
