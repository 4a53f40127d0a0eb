// The three-way merge of dictionaries of texts and the locked, merged save of their files.
#include "platform/foundation/StringDictionaryMerge.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/SaveLock.h"
#include "platform/foundation/StringDictionaryFile.h"
#include "platform/log/SystemLog.h"

#include <optional>

namespace platform {
namespace {

std::optional<std::string> textOf(const StringDictionary &dictionary, const std::string &key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

StringDictionary mergedStringDictionary(const StringDictionary &base, const StringDictionary &ours,
                                        const StringDictionary &theirs) {
    StringDictionary merged = theirs;
    // Only a key in base or ours can have been changed by this process.
    const auto takeOursWhereChanged = [&](const StringDictionary &keys) {
        for (const auto &entry : keys) {
            const std::optional<std::string> mine = textOf(ours, entry.first);
            if (mine == textOf(base, entry.first)) {
                continue;
            }
            if (mine) {
                merged.insert_or_assign(entry.first, *mine);
            } else {
                merged.erase(entry.first);
            }
        }
    };
    takeOursWhereChanged(base);
    takeOursWhereChanged(ours);
    return merged;
}

bool saveMergedStringDictionary(const std::filesystem::path &file, const StringDictionary &base,
                                const StringDictionary &ours, std::uintmax_t maximumSize,
                                StringDictionary &merged, std::string &error) {
    if (!createPrivateFolder(file.parent_path(), error)) {
        return false;
    }
    SaveLock saveLock(file);
    if (!saveLock.lock(error)) {
        return false;
    }
    StringDictionaryReading reading = readStringDictionaryFile(file, maximumSize);
    using Outcome = PropertyListReading::Outcome;
    if (reading.outcome == Outcome::unreadable || reading.outcome == Outcome::damaged) {
        const auto keptAs = moveAside(file, error);
        if (!keptAs) {
            return false;
        }
        systemLog(LogLevel::error, "%s cannot be used (%s); kept as %s", file.c_str(),
                  reading.problem.c_str(), keptAs->c_str());
        // Nothing is known of other processes' changes: this process's texts stay whole.
        reading.texts = base;
    }
    StringDictionary result = mergedStringDictionary(base, ours, reading.texts);
    if (!replaceFileAtomically(file, stringDictionaryXml(result), error)) {
        return false;
    }
    merged = std::move(result);
    return true;
}

} // namespace platform
