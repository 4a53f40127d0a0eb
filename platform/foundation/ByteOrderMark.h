// What an editor may put before the first line of a text file it saves as UTF-8: a mark that
// says nothing of the text, which the readers of the programs' text files (recordings, input
// scripts) pass over.
#pragma once

#include <string_view>

namespace platform {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// The text without the mark at its start, if it has one.
constexpr std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with(utf8ByteOrderMark) ? text.substr(utf8ByteOrderMark.size()) : text;
}

} // namespace platform
