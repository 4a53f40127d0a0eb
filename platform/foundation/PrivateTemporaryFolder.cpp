// The checks look at the folder itself (lstat): a link planted in a shared folder must not
// redirect the files.
#include "platform/foundation/PrivateTemporaryFolder.h"

#include "platform/log/SystemLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Owner read, write and search only. whyNotPrivate compares the mode with this exactly, not as a
// bound.
constexpr mode_t privateMode = 0700;

// Why the folder is not private to this user, or nothing when it is.
std::optional<std::string> whyNotPrivate(const std::filesystem::path &folder) {
    struct stat status;
    if (::lstat(folder.c_str(), &status) != 0) {
        return std::string(std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        return std::string("not a folder");
    }
    if (status.st_uid != ::geteuid()) {
        return std::string("owned by another user");
    }
    // The mask keeps the setuid, setgid and sticky bits, so 01700 fails like 0750 or 0600.
    if ((status.st_mode & 07777) != privateMode) {
        return std::string("open to other users");
    }
    return std::nullopt;
}

// The runtime folder is checked first, so the application folder is only made inside a folder this
// user alone controls.
Outcome<std::filesystem::path> runtimeApplicationFolder(const std::filesystem::path &runtime,
                                                        const std::string &applicationName) {
    if (auto problem = whyNotPrivate(runtime)) {
        return Failure{runtime.string() + ": " + *problem};
    }
    const std::filesystem::path folder = runtime / applicationName;
    // EEXIST is accepted because the folder can remain from an earlier run. The check after it
    // then judges whatever holds that name, and a link or a plain file fails there.
    if (::mkdir(folder.c_str(), privateMode) != 0 && errno != EEXIST) {
        return Failure{folder.string() + ": " + std::strerror(errno)};
    }
    if (auto problem = whyNotPrivate(folder)) {
        return Failure{folder.string() + ": " + *problem};
    }
    return folder;
}

} // namespace

Outcome<std::filesystem::path>
PrivateTemporaryFolder::make(const std::optional<std::filesystem::path> &runtimeFolder,
                             const std::filesystem::path &temporaryFolder,
                             const std::string &applicationName) {
    // A runtime folder that fails is only logged as a warning, and the code falls through to a
    // fresh folder under temporaryFolder.
    if (runtimeFolder) {
        Outcome<std::filesystem::path> folder =
            runtimeApplicationFolder(*runtimeFolder, applicationName);
        if (folder) {
            return folder;
        }
        systemLog(LogLevel::warning, "runtime folder not used for temporary files: %s",
                  folder.error().c_str());
    }
    // mkdtemp makes the folder with mode 0700 under a name nobody could have guessed.
    std::string pattern = (temporaryFolder / (applicationName + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the XXXXXX in pattern's own buffer, which is why pattern
    // is a mutable string and is returned afterwards.
    if (!::mkdtemp(pattern.data())) {
        return Failure{"cannot make a temporary folder in " + temporaryFolder.string() + ": " +
                       std::strerror(errno)};
    }
    return std::filesystem::path(pattern);
}

Outcome<std::filesystem::path>
PrivateTemporaryFolder::forApplication(const std::string &applicationName) {
    // The first folder made is kept for the rest of the process and returned by every later call.
    // A failure is not kept, so the next call tries again. The mutex makes concurrent first calls
    // make just one folder.
    static std::mutex mutex;
    static std::optional<std::filesystem::path> made;
    std::lock_guard lock(mutex);
    if (made) {
        return *made;
    }
    Outcome<std::filesystem::path> folder =
        make(runtimeFolderFromEnvironment(), temporaryFolderFromEnvironment(), applicationName);
    if (folder) {
        made = folder.value();
    }
    return folder;
}

std::optional<std::filesystem::path> PrivateTemporaryFolder::runtimeFolderFromEnvironment() {
    // Only an absolute path counts; a relative or empty value means no runtime folder.
    if (const char *value = std::getenv("XDG_RUNTIME_DIR"); value && *value == '/') {
        return std::filesystem::path(value);
    }
    return std::nullopt;
}

std::filesystem::path PrivateTemporaryFolder::temporaryFolderFromEnvironment() {
    // A relative or empty TMPDIR is ignored in the same way, falling back to /tmp.
    if (const char *value = std::getenv("TMPDIR"); value && *value == '/') {
        return std::filesystem::path(value);
    }
    return "/tmp";
}

} // namespace platform
