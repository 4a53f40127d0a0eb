// The three-way merge of dictionaries of texts and the locked, merged save of their files.
#include "platform/foundation/StringDictionaryMerge.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/SaveLock.h"
#include "platform/foundation/StringDictionaryFile.h"
#include "platform/log/SystemLog.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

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

Outcome<StringDictionary> saveMergedStringDictionary(const std::filesystem::path &file,
                                                     const StringDictionary &base,
                                                     const StringDictionary &ours,
                                                     std::uintmax_t maximumSize, double lockWait) {
    if (Outcome<void> folder = createPrivateFolder(file.parent_path()); !folder) {
        return folder.failure();
    }
    SaveLock saveLock(file);
    if (Outcome<void> locked = saveLock.lock(lockWait); !locked) {
        return locked.failure();
    }
    // The user's own folder, whatever it holds: the save cannot go past it.
    if (std::error_code unknown;
        std::filesystem::is_directory(std::filesystem::symlink_status(file, unknown))) {
        return Failure{"cannot write " + file.string() + ": " + std::strerror(EISDIR), EISDIR};
    }
    StringDictionaryReading reading = readStringDictionaryFile(file, maximumSize);
    using Read = PropertyListReading::Outcome;
    if (reading.outcome == Read::unreadable || reading.outcome == Read::damaged) {
        std::string error;
        const auto keptAs = moveAside(file, error);
        if (!keptAs) {
            return Failure{error};
        }
        // Only this line tells the user where their file went, wherever stderr goes.
        systemLogAndStandardError(LogLevel::error, "%s cannot be used (%s); kept as %s",
                                  file.c_str(), reading.problem.c_str(), keptAs->c_str());
        // Nothing is known of other processes' changes: this process's texts stay whole.
        reading.texts = base;
    }
    StringDictionary merged = mergedStringDictionary(base, ours, reading.texts);
    if (Outcome<void> replaced = replaceFileAtomically(file, stringDictionaryXml(merged));
        !replaced) {
        return replaced.failure();
    }
    return merged;
}

} // namespace platform
