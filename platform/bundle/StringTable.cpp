// String tables through the shared property-list reader.
#include "platform/bundle/StringTable.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/log/SystemLog.h"

#include <cstdlib>

namespace platform {

StringTable StringTable::read(const std::filesystem::path &file) {
    StringTable table;
    PropertyListReading reading = readPropertyListDictionary(file);
    if (reading.outcome != PropertyListReading::Outcome::read) {
        if (reading.outcome != PropertyListReading::Outcome::missing) {
            systemLog(LogLevel::warning, "string table %s not read (%s)", file.c_str(),
                      reading.problem.c_str());
        }
        return table;
    }
    plist_t root = reading.root.get();
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root, &iterator);
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root, iterator, &key, &value);
        if (!key) {
            break;
        }
        if (std::optional<std::string> text = propertyListString(value)) {
            table._texts.emplace(key, std::move(*text));
        }
        std::free(key);
    }
    std::free(iterator);
    return table;
}

const std::string *StringTable::find(std::string_view key) const {
    const auto found = _texts.find(key);
    return found == _texts.end() ? nullptr : &found->second;
}

} // namespace platform
