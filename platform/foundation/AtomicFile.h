// Whole-file writes that a crash or a kill at any moment cannot tear, and the keeping aside of
// files that cannot be used, so that nothing a user saved is ever deleted by the program.
#pragma once

#include "platform/Outcome.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Replaces the file's contents: a temporary file in the same folder is written and flushed to
// disk, renamed over the file, and the folder is flushed, so readers and a restart after a crash
// see either the old or the new file, never a mix. Creates the folder (mode 0700) when missing;
// new files get mode 0600. On failure the old file is untouched; the failure keeps the errno of
// the call that failed (ENOSPC for a full disk, EACCES or EROFS for a folder that cannot be
// written to, ENOTDIR where a file stands on the way to the folder).
Outcome<void> replaceFileAtomically(const std::filesystem::path &file, std::string_view contents);
// The same, with the failure's description in error.
bool replaceFileAtomically(const std::filesystem::path &file, std::string_view contents,
                           std::string &error);

// The path with the links of its last component followed (a relative link's target taken from
// the link's folder), so that a file reached through a link (kept in a folder of dotfiles, say)
// is replaced beside itself and the link stays. The path itself when it is no link; the last
// link reached when the links go round in a loop or lead through more than 40 of them.
std::filesystem::path finalLinkTarget(const std::filesystem::path &path);

// Creates the folder and any missing folder above it with mode 0700 (folders of user files are
// private). When something on the way is not a folder, the failure says which, with ENOTDIR;
// otherwise it keeps mkdir's errno.
Outcome<void> createPrivateFolder(const std::filesystem::path &folder);
// The same, false with the failure's description in error.
bool createPrivateFolder(const std::filesystem::path &folder, std::string &error);

// Removes temporary files that replaceFileAtomically (or a FileReplacement) left beside the file
// when its process died in the middle of a write. Files of processes still running are left
// alone.
void removeAbandonedTemporaryFiles(const std::filesystem::path &file);
// The same for every file of the folder: for folders whose files' names change (one per
// language and table, one per attachment).
void removeAbandonedTemporaryFilesIn(const std::filesystem::path &folder);

// Renames the file to "<name>.damaged-<UTC time stamp>" (with "-2", "-3"... when that exists)
// without ever replacing another file. Returns the new path, or nothing with error set.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path &file,
                                               std::string &error);

} // namespace platform
