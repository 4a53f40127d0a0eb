// String tables through the linear string-dictionary reader, and the one report of each table
// that cannot be read.
#include "platform/bundle/StringTable.h"

#include "platform/foundation/StringDictionaryFile.h"
#include "platform/log/SystemLog.h"

#include <mutex>
#include <set>

namespace platform {
namespace {

// Whether the table has not been reported yet in this process; notes that it now is. Several
// readers read one table (the bundle's lookups, the translation editor's defaults).
bool firstReportOf(const std::filesystem::path &file) {
    static std::mutex mutex;
    static std::set<std::filesystem::path> *const reported = new std::set<std::filesystem::path>;
    std::error_code unknown;
    std::filesystem::path absolute = std::filesystem::absolute(file, unknown).lexically_normal();
    std::lock_guard lock(mutex);
    return reported->insert(unknown ? file : std::move(absolute)).second;
}

} // namespace

StringTable StringTable::read(const std::filesystem::path &file) {
    StringTable table;
    StringDictionaryReading reading = readStringDictionaryFile(file, maximumPropertyListFileSize);
    if (reading.outcome != PropertyListReading::Outcome::read) {
        // Wherever stderr goes: the interface shows keys in place of the table's texts, and
        // this line is all that says why.
        if (reading.outcome != PropertyListReading::Outcome::missing && firstReportOf(file)) {
            systemLogAndStandardError(LogLevel::warning, "string table %s cannot be read: %s",
                                      file.c_str(), reading.problem.c_str());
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
