// Reading and writing whole property-list files (XML form) with libplist, with the node trees
// owned by RAII pointers. For platform code only: the framework never sees libplist.
#pragma once

#include <plist/plist.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

// Reads an XML property list whose root must be a dictionary.
PropertyListReading readPropertyListDictionary(const std::filesystem::path &file);

// The text of a string node; nothing for a null node or a node of another kind.
std::optional<std::string> propertyListString(plist_t node);

// The tree as XML property-list text.
std::string propertyListXml(plist_t root);

} // namespace platform
