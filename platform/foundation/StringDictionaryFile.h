// Reading a property-list dictionary of texts (a string table: the bundle's
// "<language>.lproj/<table>.strings", a user's translations) in one pass with expat, in time
// linear in its size. The tree parser of the property-list library takes time quadratic in the
// number of a dictionary's keys (a user file of a million keys took half a minute to start).
//
// The result is what reading the file as a property list and keeping its text entries gives:
// the root must be a "plist" element holding a "dict"; entries whose value is not a "string"
// are left out; of two entries with one key, the later wins. The text is UTF-8 whatever its XML
// declaration says. A file of another form is refused, saying which: the old text form
// ("key" = "value";), a binary property list, UTF-16 text; a byte that is not UTF-8 is named by
// its place in the file (counted from 1) and its line.
#pragma once

#include "platform/foundation/PropertyListFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform {

struct StringDictionaryReading {
    // read, or as PropertyListReading: missing, unreadable, damaged (not a well-formed XML
    // property list with a dictionary root, a NUL character, an entity declaration, larger
    // than the limit).
    PropertyListReading::Outcome outcome = PropertyListReading::Outcome::missing;
    std::map<std::string, std::string, std::less<>> texts;
    std::string problem; // for the log when the outcome is not read or missing
};

// Reads the file as readPropertyListDictionary opens it (no final link followed, no blocking,
// regular files only), refusing one larger than maximumSize bytes before reading it.
StringDictionaryReading readStringDictionaryFile(const std::filesystem::path &file,
                                                 std::uintmax_t maximumSize);

// Parses XML property-list text; outcome read or damaged.
StringDictionaryReading parseStringDictionary(std::string_view text);

} // namespace platform
