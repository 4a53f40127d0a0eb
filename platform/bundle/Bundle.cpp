// Bundles on disk: Info.plist read with libplist, resources looked up by exact name inside the
// bundle folder only and opened beneath the folder's descriptor.
#include "platform/bundle/Bundle.h"

#include "platform/bundle/LocalizedStringLookup.h"
#include "platform/bundle/StringTable.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace platform {

// Holds the parsed Info.plist and the localization state that const methods fill in lazily. It
// sits behind a unique_ptr, so those const methods can still fill it.
struct Bundle::Settings {
    // Null when Info.plist was missing or could not be read; infoString and infoDictionaries then
    // return nothing.
    PropertyList info;

    // The string tables, read on first use under the mutex and immutable afterwards: a found
    // table is read without the lock.
    std::mutex tablesMutex;
    // Chosen once by localizationLocked and never changed afterwards, so every table is read from
    // the same .lproj folder.
    std::optional<std::string> localization;
    // Keyed by table name; std::less<> lets find take a string_view without building a string.
    // Tables are never removed or replaced, so the raw pointer bundleLocalizedString keeps stays
    // valid after the lock is released.
    std::map<std::string, std::unique_ptr<const StringTable>, std::less<>> tables;
};

namespace {

// Returned by mainIdentifier when there is no main bundle.
constexpr const char *defaultApplicationName = "instrument";
constexpr const char *defaultTableName = "Localizable";
constexpr const char *defaultLocalization = "en";
constexpr std::string_view localizationExtension = ".lproj";

// Guards chosenMainDirectory between setMainDirectory and the single initialization inside main.
std::mutex mainBundleMutex;
std::optional<std::filesystem::path> chosenMainDirectory;
// Atomic so that a lookup installed on one thread is seen by localizedString on any other without
// a lock; null means the bundle's own tables are used.
std::atomic<const LocalizedStringLookup *> installedStringLookup{nullptr};

// The parent of /proc/self/exe's target. It is empty when the link cannot be read, so
// besideExecutable then yields the relative path "bundle".
std::filesystem::path executableFolder() {
    std::error_code code;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::filesystem::path() : executable.parent_path();
}

// Whether the path lies inside the folder, both canonical.
bool isInside(const std::filesystem::path &path, const std::filesystem::path &folder) {
    // Walks the folder's components in step with the path's. For example, folder /a/b and path
    // /a/b/c match on /, a and b, and c remains, giving true. The final check makes the folder
    // itself count as not inside.
    auto pathPart = path.begin();
    for (const auto &folderPart : folder) {
        if (pathPart == path.end() || *pathPart != folderPart) {
            return false;
        }
        ++pathPart;
    }
    return pathPart != path.end();
}

// A name that stays one entry of the folder it is looked up in.
bool isPlainName(std::string_view name) {
    // The set is built with an explicit length of 2 so that the NUL character is part of it;
    // "a/b", "..", "" and names holding NUL are all rejected.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

constexpr int resourceOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// openat2 with RESOLVE_BENEATH makes the kernel refuse any step that leaves the folder, whether
// "..", an absolute path or a link pointing out; RESOLVE_NO_MAGICLINKS also refuses /proc-style
// links. Returns the syscall result: -1 with errno on failure.
int openWithKernelResolution(int folder, const std::string &path) {
    open_how how{};
    how.flags = resourceOpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long descriptor;
    do {
        descriptor = ::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
    } while (descriptor < 0 && errno == EINTR);
    return static_cast<int>(descriptor);
}

// One component at a time, none of them followed if it is a link, none of them "." or "..".
int openByWalk(int folder, std::string_view path) {
    // Duplicated so the loop can replace current without ever closing the caller's folder
    // descriptor.
    FileDescriptor current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!current.valid()) {
        return -1;
    }
    for (;;) {
        const size_t slash = path.find('/');
        const std::string part(path.substr(0, slash));
        // An empty part comes from a leading, doubled or trailing slash. EXDEV is the errno
        // openat2 reports when resolution would leave the folder.
        if (part.empty() || part == "." || part == "..") {
            errno = EXDEV;
            return -1;
        }
        // Last component: O_NOFOLLOW makes a final symlink fail instead of being followed.
        if (slash == std::string_view::npos) {
            int descriptor;
            do {
                descriptor = ::openat(current.get(), part.c_str(), resourceOpenFlags | O_NOFOLLOW);
            } while (descriptor < 0 && errno == EINTR);
            return descriptor;
        }
        // Intermediate folders are opened as O_PATH with O_NOFOLLOW, so a symlinked folder stops
        // the walk rather than redirecting it.
        FileDescriptor next(
            ::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            return -1;
        }
        // The swap leaves the previous folder in next, which closes it at the end of this
        // iteration.
        std::swap(current, next);
        path.remove_prefix(slash + 1);
    }
}

} // namespace

// Returns a descriptor the caller owns, or -1 with errno set. An embedded NUL is refused first,
// since c_str would cut the path there and open a different name.
int openBeneath(int folder, std::string_view relativePath, BeneathResolution resolution) {
    if (relativePath.find('\0') != std::string_view::npos) {
        errno = EINVAL;
        return -1;
    }
    int opened = -1;
    if (resolution == BeneathResolution::kernel) {
        opened = openWithKernelResolution(folder, std::string(relativePath));
        // Kernels before 5.6 and some sandboxes do not have openat2.
        if (opened < 0 && (errno == ENOSYS || errno == EPERM)) {
            opened = openByWalk(folder, relativePath);
        }
    } else {
        opened = openByWalk(folder, relativePath);
    }
    // Wrapped so that every early return below closes the opened file.
    FileDescriptor descriptor(opened);
    if (!descriptor.valid()) {
        return -1;
    }
    struct stat status;
    if (::fstat(descriptor.get(), &status) != 0) {
        return -1;
    }
    // O_NONBLOCK at open keeps a FIFO from blocking the open itself; such non-regular files are
    // then refused here with EINVAL.
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the caller gets an ordinary descriptor.
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return -1;
    }
    return descriptor.release();
}

namespace {

// A folder named relative to the working folder, as the command line names it, made absolute at
// once: its paths become addresses (the manual's file: address) that have no working folder.
std::filesystem::path absoluteFolder(std::filesystem::path directory) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    // If absolute fails, the path is kept exactly as given.
    return error ? directory : absolute;
}

} // namespace

// _directoryDescriptor is -1 when the folder cannot be opened, and openResource then fails with
// ENOENT.
Bundle::Bundle(std::filesystem::path directory)
    : _directory(absoluteFolder(std::move(directory))),
      _directoryDescriptor(::open(_directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      _settings(std::make_unique<Settings>()) {
    const std::filesystem::path infoFile = _directory / "Info.plist";
    PropertyListReading reading = readPropertyListDictionary(infoFile);
    if (reading.outcome == PropertyListReading::Outcome::read) {
        _settings->info = std::move(reading.root);
    } else {
        // A missing or unreadable Info.plist is only logged; the bundle goes on with empty
        // settings.
        systemLog(
            LogLevel::warning, "bundle settings %s not read (%s); using none", infoFile.c_str(),
            reading.outcome == PropertyListReading::Outcome::missing ? "missing"
                                                                     : reading.problem.c_str());
    }
}

Bundle::~Bundle() {
    if (_directoryDescriptor >= 0) {
        ::close(_directoryDescriptor);
    }
}

// Returns nullopt when there are no settings; otherwise the result is whatever propertyListString
// makes of the item, including a missing one.
std::optional<std::string> Bundle::infoString(std::string_view key) const {
    if (!_settings->info) {
        return std::nullopt;
    }
    return propertyListString(plist_dict_get_item(_settings->info.get(), std::string(key).c_str()));
}

std::vector<std::map<std::string, std::string, std::less<>>>
Bundle::infoDictionaries(std::string_view key) const {
    std::vector<std::map<std::string, std::string, std::less<>>> dictionaries;
    if (!_settings->info) {
        return dictionaries;
    }
    plist_t array = plist_dict_get_item(_settings->info.get(), std::string(key).c_str());
    if (!array || plist_get_node_type(array) != PLIST_ARRAY) {
        return dictionaries;
    }
    // Items that are not dictionaries are skipped, so indexes in the result need not match the
    // array's.
    for (uint32_t index = 0; index < plist_array_get_size(array); ++index) {
        plist_t item = plist_array_get_item(array, index);
        if (plist_get_node_type(item) != PLIST_DICT) {
            continue;
        }
        dictionaries.push_back(propertyListStringEntries(item));
    }
    return dictionaries;
}

// CFBundleIdentifier when it is a plain name, else the folder's last component. For
// /opt/app/bundle/, normalizing leaves an empty filename, so its parent gives "bundle". Keeping it
// to one path component matters because the analytics client uses it as a folder name.
std::string Bundle::identifier() const {
    if (auto identifier = infoString("CFBundleIdentifier");
        identifier && isPlainName(*identifier)) {
        return *identifier;
    }
    std::filesystem::path folder = std::filesystem::absolute(_directory).lexically_normal();
    if (folder.filename().empty()) {
        folder = folder.parent_path();
    }
    const std::string name = folder.filename().string();
    return isPlainName(name) ? name : "instrument";
}

std::string Bundle::mainIdentifier() {
    const Bundle *bundle = main();
    return bundle ? bundle->identifier() : defaultApplicationName;
}

// An installed lookup replaces the bundle's own .strings tables entirely.
std::string Bundle::localizedString(std::string_view key, std::string_view value,
                                    std::string_view table) const {
    if (const LocalizedStringLookup *lookup = installedStringLookup.load()) {
        return lookup->localizedString(*this, key, value, table);
    }
    return bundleLocalizedString(key, value, table);
}

// An empty table name means Localizable. On a miss the value is returned, or the key when the
// value is empty: key "Quit" with value "" and no entry gives "Quit".
std::string Bundle::bundleLocalizedString(std::string_view key, std::string_view value,
                                          std::string_view table) const {
    if (table.empty()) {
        table = defaultTableName;
    }
    const StringTable *strings = nullptr;
    {
        std::lock_guard lock(_settings->tablesMutex);
        auto found = _settings->tables.find(table);
        // Each table is read from disk once. A missing or unsafe table is stored as an empty
        // StringTable, so later lookups never retry the disk.
        if (found == _settings->tables.end()) {
            const std::string fileName = std::string(table) + ".strings";
            // A table name is one file name: nothing may lead out of the localization's folder.
            auto read = std::make_unique<const StringTable>(
                isPlainName(fileName)
                    ? StringTable::read(
                          _directory / (localizationLocked() + std::string(localizationExtension)) /
                          fileName)
                    : StringTable());
            found = _settings->tables.emplace(std::string(table), std::move(read)).first;
        }
        strings = found->second.get();
    }
    // Read without the lock: a table is never changed after insertion.
    if (const std::string *text = strings->find(key)) {
        return *text;
    }
    return std::string(value.empty() ? key : value);
}

std::string Bundle::localization() const {
    std::lock_guard lock(_settings->tablesMutex);
    return localizationLocked();
}

// Caller must hold tablesMutex. Subfolders ending in .lproj give their stem ("de.lproj" gives
// "de"), and the size check drops a bare ".lproj". A folder that cannot be listed gives no
// candidates, so the default is chosen.
const std::string &Bundle::localizationLocked() const {
    if (!_settings->localization) {
        std::vector<std::string> localizations;
        std::error_code code;
        for (const auto &entry : std::filesystem::directory_iterator(_directory, code)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > localizationExtension.size() &&
                name.ends_with(localizationExtension) && entry.is_directory(code)) {
                localizations.push_back(name.substr(0, name.size() - localizationExtension.size()));
            }
        }
        _settings->localization = bestLocalization(preferredLanguages(), localizations);
    }
    return *_settings->localization;
}

// Each preferred tag is tried in order, first as is and then as the code languageCodeOfTag gives.
// For example, preferences ["pt-BR","de"] against ["pt","de"] yield "pt", because pt-BR's code is
// tried before "de". If nothing matches, "en" is used.
std::string Bundle::bestLocalization(const std::vector<std::string> &preferredLanguages,
                                     const std::vector<std::string> &localizations) {
    const auto has = [&](std::string_view name) {
        return std::find(localizations.begin(), localizations.end(), name) != localizations.end();
    };
    for (const std::string &tag : preferredLanguages) {
        if (has(tag)) {
            return tag;
        }
        if (const std::string_view code = languageCodeOfTag(tag); has(code)) {
            return std::string(code);
        }
    }
    return defaultLocalization;
}

void Bundle::setStringLookup(const LocalizedStringLookup *lookup) {
    installedStringLookup.store(lookup);
}

// Requires a regular file whose canonical path lies inside the canonical bundle folder, then
// returns the uncanonical candidate path.
std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name) const {
    if (!isPlainName(name)) {
        return std::nullopt;
    }
    std::error_code code;
    const std::filesystem::path candidate = _directory / std::string(name);
    if (!std::filesystem::is_regular_file(candidate, code)) {
        return std::nullopt;
    }
    // A link inside the bundle must not lead to files elsewhere.
    const std::filesystem::path resolved = std::filesystem::canonical(candidate, code);
    if (code) {
        return std::nullopt;
    }
    const std::filesystem::path folder = std::filesystem::canonical(_directory, code);
    if (code || !isInside(resolved, folder)) {
        return std::nullopt;
    }
    return candidate;
}

// Unlike pathForResource, containment is enforced at the moment of opening, beneath the held
// folder descriptor.
int Bundle::openResource(std::string_view name) const {
    if (!isPlainName(name)) {
        errno = ENOENT;
        return -1;
    }
    if (_directoryDescriptor < 0) {
        errno = ENOENT;
        return -1;
    }
    return openBeneath(_directoryDescriptor, name);
}

// Has effect only if called before the first call of main, which reads it once.
void Bundle::setMainDirectory(std::filesystem::path directory) {
    std::lock_guard lock(mainBundleMutex);
    chosenMainDirectory = std::move(directory);
}

std::filesystem::path Bundle::besideExecutable() {
    return executableFolder() / "bundle";
}

// Initialized once: a chosen directory is used even without an Info.plist. Otherwise the folder
// beside the executable is used only if it holds Info.plist; failing that, main stays null for the
// whole run.
const Bundle *Bundle::main() {
    // Never destroyed: resources may be opened until the very end of the process.
    static const Bundle *const mainBundle = []() -> const Bundle * {
        std::lock_guard lock(mainBundleMutex);
        std::filesystem::path directory;
        if (chosenMainDirectory) {
            directory = *chosenMainDirectory;
        } else {
            const std::filesystem::path beside = besideExecutable();
            std::error_code code;
            if (!std::filesystem::is_regular_file(beside / "Info.plist", code)) {
                return nullptr;
            }
            directory = beside;
        }
        return new Bundle(directory);
    }();
    return mainBundle;
}

} // namespace platform
