// Saving a dictionary of texts that other processes may save too (the user's translations of a
// table, which two windows of the program can edit at once), as the user defaults are saved: a
// process keeps what the file held when it last read or wrote it (the base), and its save puts
// over what the file holds at that moment only the keys it changed since, read and written
// under the file's save lock. Another process's changes of other keys thus survive; of two
// changes of one key, the one saved later wins.
#pragma once

#include "platform/Outcome.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace platform {

using StringDictionary = std::map<std::string, std::string, std::less<>>;

// Per key: ours where this process changed the key since base (set it anew, altered it or
// removed it), else theirs (what the file holds now).
StringDictionary mergedStringDictionary(const StringDictionary &base, const StringDictionary &ours,
                                        const StringDictionary &theirs);

// Under the file's save lock (waited for at most lockWait seconds, SaveLock.h): reads what the
// file holds now, merges ours over it and replaces the file atomically; gives what the file then
// holds. A file above maximumSize bytes, or one that cannot be read, is kept aside as the user
// defaults keep theirs, which is said in the log and on stderr; ours is then written whole. A
// folder in the file's place is no file to keep aside: the save fails with EISDIR and leaves it.
// A failure keeps its errno (replaceFileAtomically; EWOULDBLOCK for a lock another process
// holds); the file is then untouched.
Outcome<StringDictionary> saveMergedStringDictionary(const std::filesystem::path &file,
                                                     const StringDictionary &base,
                                                     const StringDictionary &ours,
                                                     std::uintmax_t maximumSize,
                                                     double lockWait = 0);

} // namespace platform
