// Reading and writing whole property-list files (XML form) with libplist, with the node trees
// owned by RAII pointers. For platform code only: the framework never sees libplist.
#pragma once

#include <plist/plist.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct PropertyListFree {
    void operator()(plist_t node) const { plist_free(node); }
};
// A node tree owned by the holder; plist_t is a pointer type, so the pointee is void.
using PropertyList = std::unique_ptr<std::remove_pointer_t<plist_t>, PropertyListFree>;

// What reading a property-list file found.
struct PropertyListReading {
    enum class Outcome {
        read,       // root holds the file's tree
        missing,    // no such file
        unreadable, // the file exists but could not be read (permissions, a folder, I/O error)
        damaged,    // the file was read but is not a well-formed XML property list
    };
    Outcome outcome = Outcome::missing;
    PropertyList root;
    std::string problem; // for the log when the outcome is unreadable or damaged
};

// Files larger than this are not property lists this program wrote or ships.
constexpr std::uintmax_t maximumPropertyListFileSize = 64u << 20;

// Deeper element nesting than this is no property list this program wrote or ships; the
// library's parser and its freeing of a tree nest one call per level.
constexpr int maximumPropertyListDepth = 256;

// Reads an XML property list whose root must be a dictionary. The file is opened without
// following a final link and without blocking (a FIFO or device in its place is unreadable,
// not waited for), and its text is checked for nesting deeper than the maximum (damaged) before
// the library sees it. A missing folder on the way counts as a missing file.
PropertyListReading readPropertyListDictionary(const std::filesystem::path &file);

// A file's bytes, read as readPropertyListDictionary reads them; outcome read (contents set),
// missing, unreadable, or damaged with the problem tooLarge when the file holds more than
// maximumSize bytes.
struct BoundedFileReading {
    PropertyListReading::Outcome outcome = PropertyListReading::Outcome::missing;
    std::string contents;
    std::string problem;
};
BoundedFileReading readBoundedFile(const std::filesystem::path &file, std::uintmax_t maximumSize,
                                   const std::string &tooLarge);

// Reads XML property-list text whose root must be a dictionary; outcome read or damaged (a NUL
// character anywhere included: XML allows none).
PropertyListReading parsePropertyListDictionary(std::string_view text);

// Whether XML text nests elements deeper than the limit (counting open tags that are not
// closed at once; comments, declarations, processing instructions and CDATA are skipped).
bool nestsDeeperThan(std::string_view text, int limit);

// The text of a string node; nothing for a null node or a node of another kind.
std::optional<std::string> propertyListString(plist_t node);

// The tree as XML property-list text.
std::string propertyListXml(plist_t root);

// The entries of a dictionary node whose value is a text; nothing for another kind of node.
std::map<std::string, std::string, std::less<>> propertyListStringEntries(plist_t dictionary);

// A dictionary of texts as XML property-list text (the form string tables are read in).
std::string stringDictionaryXml(const std::map<std::string, std::string, std::less<>> &texts);

} // namespace platform
