// One string table of a bundle: "<language>.lproj/<table>.strings", an XML property-list
// dictionary of keys to texts. Read once, then never changed, so any thread may look keys up.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class StringTable {
public:
    StringTable() = default;

    // A missing file gives the empty table; one that cannot be read too, said once a process
    // in the log and on stderr with the file and what is wrong with it (the forms a table may
    // not take: StringDictionaryFile.h). Entries whose value is not a text are left out.
    static StringTable read(const std::filesystem::path &file);

    // The text for the key, or null.
    const std::string *find(std::string_view key) const;
    // Every key with its text.
    const std::map<std::string, std::string, std::less<>> &texts() const { return _texts; }

private:
    std::map<std::string, std::string, std::less<>> _texts;
};

} // namespace platform
