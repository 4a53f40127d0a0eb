// ZIP archives of a few whole files, as the user's files are mailed: one entry per file, named by
// its last path component, deflated at zlib's default level, dated with the file's modification
// time in local time, and carrying its permissions as a Unix archiver records them, so that
// unzip restores them.
#pragma once

#include "platform/Outcome.h"

#include <filesystem>
#include <vector>

namespace platform {

// Writes the archive of those files that exist, in the given order; missing files are skipped,
// so no file gives an archive without entries. The archive is written aside and moved into
// place, replacing an older one, only when it is whole; its folder is created (mode 0700) when
// missing. A file that exists but cannot be read fails the whole archive.
Outcome<void> writeZipArchive(const std::filesystem::path &archive,
                              const std::vector<std::filesystem::path> &files);

} // namespace platform
