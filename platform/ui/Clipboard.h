// The desktop's clipboard for copying and pasting text, through SDL's video subsystem; where
// that is not running (tests without a window), a clipboard of the process's own stands in.
// On an X display, another program's text is read by the program itself (XClipboardReader.h),
// whatever its size up to clipboardLimit; a paste that fails (an owner that does not answer, a
// larger text) gives nothing, said in the log. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::ui {

// The largest text a paste takes: twice what the translations' files may hold (8 MiB).
inline constexpr std::size_t clipboardLimit = 16 * 1024 * 1024;

std::string clipboardText();
void setClipboardText(std::string_view text);

} // namespace platform::ui
