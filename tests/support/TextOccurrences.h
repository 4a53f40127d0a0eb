// How often a piece occurs in a text a program wrote (its standard error, say), for tests that
// check that a message came once, or not at all.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// The occurrences of the piece in the text that do not overlap.
inline std::size_t occurrences(const std::string &text, const std::string &piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

} // namespace testsupport
