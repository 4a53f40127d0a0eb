// The user's own translations: the localisation sections named by the bundle setting
// "UserLocalizedBundles", one default table and at most one user table per section, the user
// files in the documents folder, and the string lookup that lays the user tables over every
// bundle's tables. One process-wide object, installed at start-up before anything looks a text up.
//
// A section names a table of a bundle as "<bundle key>/<table name>", where the bundle key is "."
// for the main bundle and otherwise the bundle's path relative to the main bundle's folder.
//
// The user files may be saved by several processes at once (two windows of the program): each
// store merges under a lock with what the others saved, as the user defaults do. A lock that
// another process holds is never waited for while the program runs: the save waits in memory,
// said once, is tried again every SaveLock::retryDelay seconds on the main run loop, and lands
// once the lock is free; the program's end gives it a last moment (saveBeforeEnd).
//
// Threads: the string lookup runs on any thread (the sensor queues look texts up) while the
// editor stores and removes user tables on the main thread, so the user tables are guarded by a
// reader-writer lock; the sections, titles and default tables never change after construction.
#pragma once

#include "platform/Outcome.h"
#include "platform/bundle/LocalizedStringLookup.h"
#include "platform/foundation/SaveTroubleReport.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Bundle;
class NotificationCenter;
} // namespace platform

// A string table: keys to texts.
using LocalizationTable = std::map<std::string, std::string, std::less<>>;

class SLLocalization final : public platform::LocalizedStringLookup {
public:
    // Posted on every store (user info: the stored table) and removal (no user info).
    static constexpr const char *didChangeNotification = "SLLocalizationDidChangeNotification";
    // After every store and removal the application's memory-warning notification is posted
    // with this sender, so that screens drop what they cached of the texts.
    static constexpr const char *applicationObject = "application";
    // Asked for by every change of the user's texts, so that the next launch builds every screen
    // with them (the shell's cold start).
    static constexpr const char *enableColdStartNotification = "ENABLE_COLD_START";

    // Reads the sections of the main bundle's settings, their default tables and the user files
    // of the current language in documentsFolder. Without a main bundle there are no sections.
    SLLocalization(const platform::Bundle *mainBundle, std::filesystem::path documentsFolder,
                   platform::NotificationCenter &center);
    SLLocalization(const SLLocalization &) = delete;
    SLLocalization &operator=(const SLLocalization &) = delete;

    // The process's object over the main bundle and $XDG_DATA_HOME/<bundle id>/Documents, made
    // and installed as every bundle's string lookup on the first call; never destroyed. The
    // program's main calls it before anything looks a text up.
    static SLLocalization &shared();

    // The section identifiers in the order of the bundle settings (a repeated one repeats).
    const std::vector<std::string> &localizationSections() const { return _sections; }
    static std::string bundlePathForSection(std::string_view section);
    static std::string tableNameForSection(std::string_view section);
    static std::string sectionForBundlePath(std::string_view bundleKey, std::string_view tableName);
    std::optional<std::string> localizationSectionTitleForSection(std::string_view section) const;
    // The section's table in English overlaid with the bundle's current localization; null for
    // an unknown section. Never changes.
    const LocalizationTable *localizationDefaultForSection(std::string_view section) const;
    // A copy of the section's user table, or nothing when it has none.
    std::optional<LocalizationTable> userLocalizationForSection(std::string_view section) const;
    // The keys of the default table: keys without ":" first, each group in case-insensitive order.
    std::vector<std::string> localizationKeysForSection(std::string_view section) const;
    // The section's user file for the first preferred language of the moment ("en" without one).
    std::filesystem::path userLocalizationPathForSection(std::string_view section) const;

    // Writes the table to the section's user file, merged with what another process (another
    // window of the program) saved there since this one read or wrote the file: of the keys this
    // process did not change since, the file's texts stay (platform/foundation/
    // StringDictionaryMerge.h). The table must therefore come from the section's user table
    // as it is now (a copy taken earlier lacks what another process's save brought in since,
    // and its store would remove that). The merged table becomes the section's user table; the
    // change and memory-warning notifications follow. A save whose lock another process holds
    // waits (above) and is no failure. A failed write is said (once while failures go on) and
    // answered with its failure, errno kept; the given table becomes the user table all the
    // same.
    platform::Outcome<void> setUserLocalization(const LocalizationTable &table,
                                                std::string_view section);
    // Drops the section's user table and deletes its user file (a failure is ignored; under the
    // file's save lock, so that no other process's save is half-way, waiting as a save waits),
    // then posts the change and memory-warning notifications.
    void removeUserLocalizationForSection(std::string_view section);

    // Runs the retry of the saves that wait for a lock, delay seconds later; false when nothing
    // will run it (they are then tried at the next store and at the end). RunLoop::callOnMain
    // unless set otherwise.
    using SaveScheduler = std::function<bool(double delay, std::function<void()> retry)>;
    void setSaveScheduler(SaveScheduler scheduler) { _scheduler = std::move(scheduler); }
    // The last try of the saves that still wait for a lock, as the program ends: each waits for
    // it a moment (SaveLock::waitAtEnd), and one that cannot be made then is said as lost.
    void saveBeforeEnd();

    // The lookup of every bundle: the user's text, else the default table's, else the bundle's
    // own lookup. Without a table name every user table of the bundle is searched, then every
    // default table.
    std::string localizedString(const platform::Bundle &bundle, std::string_view key,
                                std::string_view value, std::string_view table) const override;

    // The user file name's language: the first preferred language, with everything but letters,
    // digits, "-" and "_" left out; "en" when nothing is left.
    static std::string fileLanguage(const std::vector<std::string> &preferredLanguages);

private:
    using BundleTables = std::map<std::string, LocalizationTable, std::less<>>;

    // A save of a user file: the table to merge into it, or nothing to remove the file.
    using FileSave = std::optional<LocalizationTable>;
    // What the file holds after the save (nothing after a removal), or why it failed.
    platform::Outcome<FileSave> saveUserFile(const std::filesystem::path &file,
                                             const FileSave &save, double lockWait);
    // Tries the save now; one whose lock another process holds waits. Gives the outcome.
    platform::Outcome<FileSave> saveOrWait(const std::filesystem::path &file, FileSave save,
                                           std::string_view section);
    void retryWaitingSaves();
    void scheduleRetry();
    void setUserTable(std::string_view section, const FileSave &table);
    platform::SaveTroubleReport &reportFor(const std::filesystem::path &file);
    std::string bundleKeyOf(const platform::Bundle &bundle) const;
    void postChange(const LocalizationTable *stored);

    const platform::Bundle *_mainBundle;
    std::string _mainFolder; // the main bundle's folder, normalised, without a trailing "/"
    std::filesystem::path _documentsFolder;
    platform::NotificationCenter &_center;

    std::vector<std::string> _sections;
    std::map<std::string, std::string, std::less<>> _titles;
    std::map<std::string, BundleTables, std::less<>> _defaultTables;

    mutable std::shared_mutex _userTablesMutex;
    std::map<std::string, BundleTables, std::less<>> _userTables;
    // What each user file held when this process last read or wrote it: what the next save
    // compares the table with to tell this process's changes from another's. Changed by the
    // constructor and on the main thread only (stores, removals and their retries), as are the
    // members below.
    std::map<std::filesystem::path, LocalizationTable> _fileContents;
    // The saves that wait for a lock another process holds, with their sections.
    struct WaitingSave {
        FileSave save;
        std::string section;
    };
    std::map<std::filesystem::path, WaitingSave> _waitingSaves;
    std::map<std::filesystem::path, platform::SaveTroubleReport> _reports;
    SaveScheduler _scheduler;
    bool _retryScheduled = false;
    // Lets a scheduled retry reach this object only while it lives.
    std::shared_ptr<SLLocalization *> _self = std::make_shared<SLLocalization *>(this);
};
