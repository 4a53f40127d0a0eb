// The readable text of an HTML mail body, for the desktop's mail program, which takes only plain
// text: a line break for <br> and at the end of each block, a link as its text followed by its
// address in angle brackets, entities decoded, white space collapsed as a browser shows it
// (kept in <pre>), every other tag dropped and the content of scripts and styles left out.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string plainTextOfHtml(std::string_view html);

} // namespace platform
