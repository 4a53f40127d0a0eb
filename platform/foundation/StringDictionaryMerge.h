// Saving a dictionary of texts that other processes may save too (the user's translations of a
// table, which two windows of the program can edit at once), as the user defaults are saved: a
// process keeps what the file held when it last read or wrote it (the base), and its save puts
// over what the file holds at that moment only the keys it changed since, read and written
// under the file's save lock. Another process's changes of other keys thus survive; of two
// changes of one key, the one saved later wins.
#pragma once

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

// Under the file's save lock: reads what the file holds now, merges ours over it and replaces the
// file atomically. A file above maximumSize bytes, or one that cannot be read, is kept aside as
// the user defaults keep theirs and logged; ours is then written whole. merged becomes what the
// file then holds. False with error set when the folder, the lock or the write fails; the file is
// then untouched.
bool saveMergedStringDictionary(const std::filesystem::path &file, const StringDictionary &base,
                                const StringDictionary &ours, std::uintmax_t maximumSize,
                                StringDictionary &merged, std::string &error);

} // namespace platform
