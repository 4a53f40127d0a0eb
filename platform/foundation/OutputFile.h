// Files the user names for the program's output (frames, screenshots). What was at the path
// before stays whole until the new file is: a failure (a full disk, a device that takes no
// bytes, a missing folder) never cuts short or removes anything the program did not make.
#pragma once

#include "platform/Outcome.h"

#include <filesystem>
#include <string_view>

namespace platform {

// Writes the bytes as the file the path names:
// - a regular file, or nothing yet: a new file (mode 0666 less the umask) is written in the
//   same folder, flushed, and renamed over the path only when whole; a link's target is
//   replaced in its own folder and the link stays. The folder must exist.
// - anything else (a device, a FIFO): the bytes are written into it as it is; it is never
//   made, emptied first or removed. A FIFO that nothing reads from is refused rather than
//   waited for, and so is a folder.
// On failure the path holds what it held before, and the message says why (the caller names
// the path).
Outcome<void> writeOutputFile(const std::filesystem::path &path, std::string_view bytes);

} // namespace platform
