// User translations over the bundles' string tables, read from property lists with the
// platform's readers and written with its atomic file replacement.
#include "app/localization/SLLocalization.h"

#include "app/resources/BundleNames.h"
#include "platform/bundle/Bundle.h"
#include "platform/bundle/StringTable.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveLock.h"
#include "platform/foundation/StringDictionaryFile.h"
#include "platform/foundation/StringDictionaryMerge.h"
#include "platform/foundation/XdgDirectories.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <system_error>

namespace {

// Names the bundle setting whose entries each describe one section: a title, a bundle path and a
// table name.
constexpr const char *sectionsSetting = BundleNames::Setting::localizedBundles;
// The bundle key of the main bundle in the table maps; other bundles are keyed by their path
// relative to it.
constexpr const char *mainBundleKey = ".";
// The English table is always read first, so it fills any key the bundle's own localization lacks.
constexpr const char *englishLocalization = "en";
// Far more than a person's translations of the program's texts can reach; a larger file is
// not read (one log line), so that it cannot hold up every start.
constexpr std::uintmax_t maximumUserFileSize = 8u << 20;

// One entry of a folder: the names that can be joined to a folder without leaving it.
bool isPlainName(std::string_view name) {
    // The search set is built with length 2 so it holds both '/' and the NUL byte. Example: "Skin"
    // passes; "", ".", "..", "a/b" and a name with an embedded NUL fail.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A relative path of plain names, without a leading or trailing "/".
bool isRelativePathInside(std::string_view path) {
    // Splits at each slash and checks every part, so a leading, trailing or doubled slash yields
    // an empty part and fails. Example: "Skins/Dark.bundle" passes; "Skins/" and "a/../b" fail.
    while (true) {
        const size_t slash = path.find('/');
        if (!isPlainName(path.substr(0, slash))) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        path.remove_prefix(slash + 1);
    }
}

// Example: "Skins/Dark.bundle" gives "Dark.bundle"; text without a slash is returned whole.
std::string lastPathComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Each key of the strings file replaces any text the table already holds, so a later call wins
// over an earlier one.
void overlay(LocalizationTable &table, const std::filesystem::path &stringsFile) {
    const platform::StringTable strings = platform::StringTable::read(stringsFile);
    for (const auto &[key, text] : strings.texts()) {
        table.insert_or_assign(key, text);
    }
}

std::string normalisedFolder(const std::filesystem::path &folder) {
    // lexically_normal keeps a trailing separator ("/x/y/" stays "/x/y/"), so the loop strips it,
    // leaving "/" alone for the root; thus "/x/./y/" and "/x/y" both become "/x/y".
    std::string text = std::filesystem::absolute(folder).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// Keys without ":" come first; each group in case-insensitive order, equal ones by their bytes.
bool editorKeyOrder(const std::string &left, const std::string &right) {
    // Keys holding ':' sort after all keys without one.
    const bool leftHasColon = left.find(':') != std::string::npos;
    const bool rightHasColon = right.find(':') != std::string::npos;
    if (leftHasColon != rightHasColon) {
        // The groups differ here: the left key comes first exactly when the right one is the one
        // holding ':'.
        return rightHasColon;
    }
    const size_t length = std::min(left.size(), right.size());
    // Compares case-insensitively byte by byte. Example: "apple" before "Banana", and "Ab" before
    // "abc" since the shorter prefix wins; "Abc" and "abc" fall to the byte order, which puts
    // "Abc" first.
    for (size_t index = 0; index < length; ++index) {
        const int a = std::tolower(static_cast<unsigned char>(left[index]));
        const int b = std::tolower(static_cast<unsigned char>(right[index]));
        if (a != b) {
            return a < b;
        }
    }
    if (left.size() != right.size()) {
        return left.size() < right.size();
    }
    return left < right;
}

// The key's text in the named table of the bundle's tables, or in any of them without a name.
template <typename Tables>
const std::string *findText(const Tables &tables, std::string_view bundleKey, std::string_view key,
                            std::string_view table) {
    // An unknown bundle key finds nothing. With an empty table name, every table of the bundle is
    // searched in the container's order and the first that holds the key wins.
    const auto bundleTables = tables.find(bundleKey);
    if (bundleTables == tables.end()) {
        return nullptr;
    }
    for (const auto &[name, texts] : bundleTables->second) {
        if (!table.empty() && name != table) {
            continue;
        }
        if (const auto found = texts.find(key); found != texts.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

} // namespace

// _mainFolder is normalised once here so bundleKeyOf can compare other bundles' folders against
// it.
SLLocalization::SLLocalization(const platform::Bundle *mainBundle,
                               std::filesystem::path documentsFolder,
                               platform::NotificationCenter &center)
    : _mainBundle(mainBundle),
      _mainFolder(mainBundle ? normalisedFolder(mainBundle->directory()) : std::string()),
      _documentsFolder(std::move(documentsFolder)), _center(center) {
    // A store killed mid-way leaves its new file beside the table; nothing else removes it.
    platform::removeAbandonedTemporaryFilesIn(_documentsFolder);
    // Without a main bundle there are no sections and every lookup ends at the bundle's own
    // strings.
    if (!_mainBundle) {
        return;
    }
    // Each entry of the sections setting yields one section; entries whose names fail the checks
    // below are skipped.
    for (const auto &entry : _mainBundle->infoDictionaries(sectionsSetting)) {
        const auto setting = [&](std::string_view name) {
            const auto found = entry.find(name);
            return found == entry.end() ? std::string() : found->second;
        };
        const std::string title = setting("title");
        const std::string bundlePath = setting("bundlePath");
        const std::string tableName = setting("tableName");
        // Both names become parts of file paths: neither may lead out of its folder.
        if (!isPlainName(tableName) || (!bundlePath.empty() && !isRelativePathInside(bundlePath))) {
            platform::systemLog(platform::LogLevel::warning,
                                "localization section \"%s\" of table \"%s\" in \"%s\" left out",
                                title.c_str(), tableName.c_str(), bundlePath.c_str());
            continue;
        }
        // An empty bundle path stands for the main bundle. Example: bundle path
        // "Skins/Dark.bundle" and table "Skin" give section "Skins/Dark.bundle/Skin"; an empty
        // path gives "./Skin".
        const std::string bundleKey = bundlePath.empty() ? mainBundleKey : bundlePath;
        const std::string section = sectionForBundlePath(bundleKey, tableName);

        std::optional<platform::Bundle> otherBundle;
        if (!bundlePath.empty()) {
            // Another bundle is opened relative to the main bundle's folder, which the path checks
            // above keep it inside.
            otherBundle.emplace(_mainBundle->directory() / bundlePath);
        }
        const platform::Bundle &bundle = otherBundle ? *otherBundle : *_mainBundle;
        const std::string fileName = tableName + ".strings";
        LocalizationTable defaults;
        // The English file is laid down first and the bundle's own localization over it, so a key
        // the latter lacks keeps its English text.
        overlay(defaults,
                bundle.directory() / (std::string(englishLocalization) + ".lproj") / fileName);
        if (const std::string localization = bundle.localization();
            localization != englishLocalization) {
            overlay(defaults, bundle.directory() / (localization + ".lproj") / fileName);
        }
        // Default tables are written only in this constructor, which is why localizedString reads
        // them without the lock.
        _defaultTables[bundleKey].insert_or_assign(tableName, std::move(defaults));

        const std::filesystem::path userFile = userLocalizationPathForSection(section);
        // The user file is read with the size bound, so an oversized file is not loaded.
        platform::StringDictionaryReading reading =
            platform::readStringDictionaryFile(userFile, maximumUserFileSize);
        if (reading.outcome == platform::PropertyListReading::Outcome::read) {
            // What the file held is kept apart from the user table as the base that later saves
            // merge against.
            _fileContents.insert_or_assign(userFile, reading.texts);
            _userTables[bundleKey].insert_or_assign(tableName, std::move(reading.texts));
        } else if (reading.outcome != platform::PropertyListReading::Outcome::missing) {
            // The user's own work, left out of every lookup: said wherever stderr goes.
            platform::systemLogAndStandardError(platform::LogLevel::warning,
                                                "user localization %s not read (%s)",
                                                userFile.c_str(), reading.problem.c_str());
        }
        // Sections are listed in the order of the setting's entries.
        _sections.push_back(section);
        _titles.insert_or_assign(section, title);
    }
}

SLLocalization &SLLocalization::shared() {
    // The instance is built once, by the first caller; it is never deleted, and registering it as
    // the bundles' string lookup sends every bundle lookup through localizedString.
    static SLLocalization *const instance = [] {
        auto *made = new SLLocalization(platform::Bundle::main(),
                                        platform::dataHome() / platform::Bundle::mainIdentifier() /
                                            "Documents",
                                        platform::NotificationCenterImpl::defaultCenter());
        platform::Bundle::setStringLookup(made);
        return made;
    }();
    return *instance;
}

std::string SLLocalization::bundlePathForSection(std::string_view section) {
    // The bundle key is everything before the last slash. Example: "Skins/Dark.bundle/Skin" gives
    // "Skins/Dark.bundle", "./Skin" gives ".", and a name without a slash gives "".
    const size_t slash = section.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(section.substr(0, slash));
}

std::string SLLocalization::tableNameForSection(std::string_view section) {
    return lastPathComponent(section);
}

// An empty bundle key gives the table name alone; the constructor always passes "." or a path, so
// its sections all hold a slash.
std::string SLLocalization::sectionForBundlePath(std::string_view bundleKey,
                                                 std::string_view tableName) {
    if (bundleKey.empty()) {
        return std::string(tableName);
    }
    return std::string(bundleKey) + "/" + std::string(tableName);
}

std::optional<std::string>
SLLocalization::localizationSectionTitleForSection(std::string_view section) const {
    const auto found = _titles.find(section);
    return found == _titles.end() ? std::nullopt : std::optional<std::string>(found->second);
}

const LocalizationTable *
SLLocalization::localizationDefaultForSection(std::string_view section) const {
    // Both the bundle key and the table name must be known; otherwise nullptr.
    const auto bundleTables = _defaultTables.find(bundlePathForSection(section));
    if (bundleTables == _defaultTables.end()) {
        return nullptr;
    }
    const auto table = bundleTables->second.find(tableNameForSection(section));
    return table == bundleTables->second.end() ? nullptr : &table->second;
}

std::optional<LocalizationTable>
SLLocalization::userLocalizationForSection(std::string_view section) const {
    // A shared lock lets lookups run together while setUserTable takes the lock exclusively; the
    // table is returned as a copy, so it stays valid after the lock is released.
    std::shared_lock lock(_userTablesMutex);
    const auto bundleTables = _userTables.find(bundlePathForSection(section));
    if (bundleTables == _userTables.end()) {
        return std::nullopt;
    }
    const auto table = bundleTables->second.find(tableNameForSection(section));
    if (table == bundleTables->second.end()) {
        return std::nullopt;
    }
    return table->second;
}

std::vector<std::string>
SLLocalization::localizationKeysForSection(std::string_view section) const {
    std::vector<std::string> keys;
    // Keys come from the default table only, so a user key that no default holds is never shown in
    // the editor.
    if (const LocalizationTable *defaults = localizationDefaultForSection(section)) {
        for (const auto &entry : *defaults) {
            keys.push_back(entry.first);
        }
    }
    std::sort(keys.begin(), keys.end(), editorKeyOrder);
    return keys;
}

// Only letters, digits, '-' and '_' of the first preferred language are kept, so the result cannot
// add a path separator. Example: "pt_BR" stays, "en/US" becomes "enUS", and no language or nothing
// kept gives "en".
std::string SLLocalization::fileLanguage(const std::vector<std::string> &preferredLanguages) {
    std::string language;
    if (!preferredLanguages.empty()) {
        for (const char character : preferredLanguages.front()) {
            if (std::isalnum(static_cast<unsigned char>(character)) || character == '-' ||
                character == '_') {
                language += character;
            }
        }
    }
    return language.empty() ? englishLocalization : language;
}

std::filesystem::path
SLLocalization::userLocalizationPathForSection(std::string_view section) const {
    // The path follows the preferred languages at the time of each call, so a change of language
    // points every section at other files.
    const std::string bundleKey = bundlePathForSection(section);
    const std::string language = fileLanguage(platform::preferredLanguages());
    std::string name = "user_" + language + "_";
    // Example: language "de" and section "Skins/Dark.bundle/Skin" give
    // "user_de_Dark.bundle_Skin.plist"; "./Skin" gives "user_de_Skin.plist".
    if (bundleKey != mainBundleKey) {
        name += lastPathComponent(bundleKey) + "_";
    }
    name += tableNameForSection(section) + ".plist";
    return _documentsFolder / name;
}

platform::Outcome<void> SLLocalization::setUserLocalization(const LocalizationTable &table,
                                                            std::string_view section) {
    const std::filesystem::path file = userLocalizationPathForSection(section);
    // A successful save hands back the table merged with what the file held, which may include
    // keys another process saved.
    const platform::Outcome<FileSave> saved = saveOrWait(file, table, section);
    // A save that waits or failed leaves the given table in use for this run.
    const FileSave &stored = saved ? saved.value() : FileSave(table);
    // The in-memory table and the notice use the merged table when there is one, so lookups see
    // the other process's keys at once.
    setUserTable(section, stored);
    postChange(&*stored);
    // A failure is returned only after the given table is in use and announced, so the run keeps
    // the user's texts.
    if (!saved) {
        return saved.failure();
    }
    return {};
}

void SLLocalization::removeUserLocalizationForSection(std::string_view section) {
    // Memory is cleared before the file, so lookups fall back to the defaults even when the
    // removal waits for the lock.
    setUserTable(section, std::nullopt);
    const std::filesystem::path file = userLocalizationPathForSection(section);
    if (std::error_code ignored; std::filesystem::exists(file, ignored)) {
        // A removal that fails is not said: the user asked for nothing to be kept.
        saveOrWait(file, std::nullopt, section);
    } else {
        // With no file there is nothing to remove, but a waiting save would later write the
        // removed table back, so it is dropped.
        _waitingSaves.erase(file);
    }
    // Forgetting what the file held makes the next save start from an empty base instead of
    // merging the removed texts back in.
    _fileContents.erase(file);
    postChange(nullptr);
}

platform::Outcome<SLLocalization::FileSave>
SLLocalization::saveUserFile(const std::filesystem::path &file, const FileSave &save,
                             double lockWait) {
    // An empty save means removal: only a lock held by another process stops it; any other lock
    // failure still removes the file, and a failed remove is ignored.
    if (!save) {
        platform::SaveLock saveLock(file);
        if (platform::Outcome<void> locked = saveLock.lock(lockWait);
            !locked && platform::SaveLock::heldByAnother(locked.failure())) {
            return locked.failure();
        }
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return FileSave();
    }
    // The merge base is what this process last read from or wrote to the file, and the merged
    // result becomes the new base.
    const auto read = _fileContents.find(file);
    platform::Outcome<LocalizationTable> merged = platform::saveMergedStringDictionary(
        file, read != _fileContents.end() ? read->second : LocalizationTable{}, *save,
        maximumUserFileSize, lockWait);
    if (!merged) {
        return merged.failure();
    }
    _fileContents.insert_or_assign(file, merged.value());
    return FileSave(std::move(merged).value());
}

platform::Outcome<SLLocalization::FileSave>
SLLocalization::saveOrWait(const std::filesystem::path &file, FileSave save,
                           std::string_view section) {
    // The newest table of a file takes the place of one that waits.
    _waitingSaves.erase(file);
    // A lock wait of zero never blocks the caller; a held lock is handled by the retry below
    // instead.
    platform::Outcome<FileSave> saved = saveUserFile(file, save, 0);
    platform::SaveTroubleReport &report = reportFor(file);
    if (saved) {
        report.succeeded();
        return saved;
    }
    // Only a held lock queues the save; any other failure goes back to the caller at once.
    if (report.failed(saved.failure()) != platform::SaveTrouble::lockHeld) {
        return saved;
    }
    _waitingSaves.insert_or_assign(file, WaitingSave{std::move(save), std::string(section)});
    scheduleRetry();
    // While it waits, the queued table is what the caller puts in use for this run.
    return FileSave(_waitingSaves.at(file).save);
}

void SLLocalization::scheduleRetry() {
    // At most one retry is pending at a time, and none when nothing waits.
    if (_retryScheduled || _waitingSaves.empty()) {
        return;
    }
    // An injected scheduler takes the place of the run loop; _retryScheduled takes its result, so
    // a scheduler that refuses leaves the flag false.
    const SaveScheduler scheduler = _scheduler ? _scheduler : &platform::RunLoop::callOnMain;
    _retryScheduled =
        scheduler(platform::SaveLock::retryDelay, [self = std::weak_ptr<SLLocalization *>(_self)] {
            if (const std::shared_ptr<SLLocalization *> living = self.lock()) {
                (*living)->retryWaitingSaves();
            }
        });
}

void SLLocalization::retryWaitingSaves() {
    // Cleared first so the scheduleRetry at the end can schedule the next round.
    _retryScheduled = false;
    for (auto waiting = _waitingSaves.begin(); waiting != _waitingSaves.end();) {
        const platform::Outcome<FileSave> saved =
            saveUserFile(waiting->first, waiting->second.save, 0);
        platform::SaveTroubleReport &report = reportFor(waiting->first);
        // A file whose lock is still held stays queued; a success or any other failure leaves the
        // queue.
        if (!saved && report.failed(saved.failure()) == platform::SaveTrouble::lockHeld) {
            ++waiting;
            continue;
        }
        if (saved) {
            report.succeeded();
            // A removal that succeeds gives an empty table and changes nothing further here.
            if (saved.value()) {
                // What other processes saved meanwhile joins this run's texts.
                setUserTable(waiting->second.section, saved.value());
                postChange(&*saved.value());
            }
        }
        waiting = _waitingSaves.erase(waiting);
    }
    scheduleRetry();
}

void SLLocalization::saveBeforeEnd() {
    // One moment for all of them: the program's wind-down has its own bound.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(platform::SaveLock::waitAtEnd);
    for (const auto &[file, waiting] : _waitingSaves) {
        const std::chrono::duration<double> left = end - std::chrono::steady_clock::now();
        const platform::Outcome<FileSave> saved =
            saveUserFile(file, waiting.save, std::max(left.count(), 0.0));
        if (saved) {
            reportFor(file).succeeded();
        } else if (platform::SaveLock::heldByAnother(saved.failure())) {
            reportFor(file).lost(saved.failure());
        } else {
            reportFor(file).failed(saved.failure());
        }
    }
    // Every waiting save is dropped, saved or not, so none is retried after this.
    _waitingSaves.clear();
}

void SLLocalization::setUserTable(std::string_view section, const FileSave &table) {
    std::unique_lock lock(_userTablesMutex);
    // An empty table erases only the table's entry; the bundle's entry in the outer map stays,
    // possibly empty.
    if (table) {
        _userTables[bundlePathForSection(section)].insert_or_assign(tableNameForSection(section),
                                                                    *table);
    } else if (const auto bundleTables = _userTables.find(bundlePathForSection(section));
               bundleTables != _userTables.end()) {
        bundleTables->second.erase(tableNameForSection(section));
    }
}

platform::SaveTroubleReport &SLLocalization::reportFor(const std::filesystem::path &file) {
    // try_emplace makes one report per file on first use and returns the same one after that, so
    // its record of failures and successes spans calls.
    return _reports
        .try_emplace(file, "user localization " + file.string(),
                     "leaving the translations editor tries again")
        .first->second;
}

void SLLocalization::postChange(const LocalizationTable *stored) {
    // The stored table's entries travel as the notice's user info; a removal posts the notice with
    // none.
    platform::Notification change{didChangeNotification, {}, {}};
    if (stored) {
        change.userInfo.insert(stored->begin(), stored->end());
    }
    _center.post(change);
    // Each change also posts the application's memory-warning notification.
    _center.post(
        {platform::ui::Application::didReceiveMemoryWarningNotification, applicationObject, {}});
}

std::string SLLocalization::bundleKeyOf(const platform::Bundle &bundle) const {
    // The main bundle is matched by address first, so it always gets ".".
    if (&bundle == _mainBundle) {
        return mainBundleKey;
    }
    const std::string folder = normalisedFolder(bundle.directory());
    // The character after the main folder must be '/', so "/opt/app/Skins/Dark.bundle" under
    // "/opt/app" gives "Skins/Dark.bundle", while "/opt/application" is not taken as inside. A
    // bundle outside keeps its absolute folder, which matches no section.
    if (!_mainFolder.empty() && folder.size() > _mainFolder.size() + 1 &&
        folder.starts_with(_mainFolder) && folder[_mainFolder.size()] == '/') {
        return folder.substr(_mainFolder.size() + 1);
    }
    return folder;
}

// The user tables are searched under the shared lock, then the default tables, then the bundle's
// own lookup, which is given the value to fall back on.
std::string SLLocalization::localizedString(const platform::Bundle &bundle, std::string_view key,
                                            std::string_view value, std::string_view table) const {
    const std::string bundleKey = bundleKeyOf(bundle);
    {
        std::shared_lock lock(_userTablesMutex);
        if (const std::string *text = findText(_userTables, bundleKey, key, table)) {
            return *text;
        }
    }
    if (const std::string *text = findText(_defaultTables, bundleKey, key, table)) {
        return *text;
    }
    return bundle.bundleLocalizedString(key, value, table);
}
