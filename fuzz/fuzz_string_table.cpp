// Reads arbitrary bytes as a string table (a bundle's table, a user's translations) both ways the
// program reads property-list texts: the property-list library's tree with its text entries
// read out (as the user defaults and the bundle settings read texts), and the linear
// string-table reader. Neither may crash or hang on any input (a NUL inside a text once aborted
// the first); a table the linear reader reads must read back the same once written as the
// translations editor stores it.
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/StringDictionaryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using platform::PropertyListReading;

namespace {

// Every text of the tree, at any depth, read as the program's readers read texts.
size_t readEveryText(plist_t node, int depth) {
    if (!node || depth > platform::maximumPropertyListDepth) {
        return 0;
    }
    size_t length = platform::propertyListString(node).value_or("").size();
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        for (const auto &[key, text] : platform::propertyListStringEntries(node)) {
            length += key.size() + text.size();
        }
        break;
    case PLIST_ARRAY:
        for (uint32_t index = 0; index < plist_array_get_size(node); ++index) {
            length += readEveryText(plist_array_get_item(node, index), depth + 1);
        }
        break;
    default:
        break;
    }
    return length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const PropertyListReading tree = platform::parsePropertyListDictionary(text);
    if (tree.outcome == PropertyListReading::Outcome::read) {
        readEveryText(tree.root.get(), 0);
    }
    const platform::StringDictionaryReading table = platform::parseStringDictionary(text);
    if (table.outcome != PropertyListReading::Outcome::read) {
        if (table.outcome != PropertyListReading::Outcome::damaged || !table.texts.empty()) {
            std::abort();
        }
        return 0;
    }
    const platform::StringDictionaryReading again =
        platform::parseStringDictionary(platform::stringDictionaryXml(table.texts));
    if (again.outcome != PropertyListReading::Outcome::read || again.texts != table.texts) {
        std::abort();
    }
    return 0;
}
