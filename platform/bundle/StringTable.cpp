// String tables through the linear string-dictionary reader.
#include "platform/bundle/StringTable.h"

#include "platform/foundation/StringDictionaryFile.h"
#include "platform/log/SystemLog.h"

namespace platform {

StringTable StringTable::read(const std::filesystem::path &file) {
    StringTable table;
    StringDictionaryReading reading = readStringDictionaryFile(file, maximumPropertyListFileSize);
    if (reading.outcome != PropertyListReading::Outcome::read) {
        if (reading.outcome != PropertyListReading::Outcome::missing) {
            systemLog(LogLevel::warning, "string table %s not read (%s)", file.c_str(),
                      reading.problem.c_str());
        }
        return table;
    }
    table._texts = std::move(reading.texts);
    return table;
}

const std::string *StringTable::find(std::string_view key) const {
    const auto found = _texts.find(key);
    return found == _texts.end() ? nullptr : &found->second;
}

} // namespace platform
