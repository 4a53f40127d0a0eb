// The desktop's clipboard for copying and pasting text, through SDL's video subsystem; where
// that is not running (tests without a window), a clipboard of the process's own stands in.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

std::string clipboardText();
void setClipboardText(std::string_view text);

} // namespace platform::ui
