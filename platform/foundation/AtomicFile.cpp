// Atomic replacement through rename(2), with the fsync calls that make the rename durable, and
// keeping damaged files aside with renameat2(RENAME_NOREPLACE) so no other file is overwritten.
#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

std::string describeErrno(const char *what, const std::filesystem::path &path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

bool writeAll(int descriptor, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(descriptor, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// ".<name>." and ".tmp" around "<pid>.<sequence>": the process id lets a later run tell
// abandoned files from those of a writer still at work.
std::string temporaryPrefix(const std::filesystem::path &file) {
    return "." + file.filename().string() + ".";
}
constexpr std::string_view temporarySuffix = ".tmp";

std::filesystem::path temporaryPathFor(const std::filesystem::path &file) {
    static std::atomic<unsigned long> sequence{0};
    const std::string name = temporaryPrefix(file) + std::to_string(::getpid()) + "." +
                             std::to_string(sequence.fetch_add(1)) + std::string(temporarySuffix);
    return file.parent_path() / name;
}

bool syncFolder(const std::filesystem::path &folder, std::string &error) {
    FileDescriptor descriptor(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.valid() || ::fsync(descriptor.get()) != 0) {
        error = describeErrno("cannot flush folder", folder);
        return false;
    }
    return true;
}

std::string utcTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Renames without replacing an existing target; false with errno EEXIST when the target exists.
bool renameWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing target, and the
    // original name is dropped only once the new one exists.
    if (::link(from.c_str(), to.c_str()) == 0) {
        return ::unlink(from.c_str()) == 0;
    }
    if (errno == EEXIST) {
        return false;
    }
    // No hard links either (some mounted file systems): check, then rename.
    struct stat status;
    if (::lstat(to.c_str(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

bool createPrivateFolder(const std::filesystem::path &folder, std::string &error) {
    if (folder.empty()) {
        return true;
    }
    // From the top down, so that every folder made here gets the private mode (an existing
    // folder keeps its own).
    std::filesystem::path partial;
    for (const auto &part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) {
            struct stat status;
            if (::stat(partial.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
                error = "cannot create the folder " + folder.string() + ": " + partial.string() +
                        " is not a folder";
                return false;
            }
            continue;
        }
        if (errno == ENOTDIR) {
            error = "cannot create the folder " + folder.string() + ": something on the way to " +
                    partial.string() + " is not a folder";
            return false;
        }
        // An existing folder that cannot be written to (EACCES, EROFS) is fine when it exists.
        struct stat status;
        if (::stat(partial.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            continue;
        }
        error = describeErrno("cannot create the folder", partial);
        return false;
    }
    return true;
}

bool replaceFileAtomically(const std::filesystem::path &file, std::string_view contents,
                           std::string &error) {
    const std::filesystem::path folder = file.parent_path();
    if (!createPrivateFolder(folder, error)) {
        return false;
    }
    const std::filesystem::path temporary = temporaryPathFor(file);
    FileDescriptor descriptor(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!descriptor.valid()) {
        error = describeErrno("cannot create", temporary);
        return false;
    }
    // The contents must be on disk before the rename makes them the file: otherwise a power
    // failure could leave the new name pointing at an empty file.
    const bool written = writeAll(descriptor.get(), contents) && ::fsync(descriptor.get()) == 0 &&
                         descriptor.close();
    if (!written) {
        error = describeErrno("cannot write", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        error = describeErrno("cannot replace", file);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is durable only once the folder entry is.
    return syncFolder(folder, error);
}

void removeAbandonedTemporaryFiles(const std::filesystem::path &file) {
    const std::string prefix = temporaryPrefix(file);
    std::error_code code;
    std::filesystem::directory_iterator entries(
        file.parent_path().empty() ? "." : file.parent_path(), code);
    for (; !code && entries != std::filesystem::directory_iterator(); entries.increment(code)) {
        const std::string name = entries->path().filename().string();
        if (name.size() <= prefix.size() + temporarySuffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(temporarySuffix)) {
            continue;
        }
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        pid_t owner = 0;
        const auto [end, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), owner);
        if (failure != std::errc() || *end != '.' || owner <= 0) {
            continue;
        }
        if (::kill(owner, 0) != 0 && errno == ESRCH) {
            std::filesystem::remove(entries->path(), code);
        }
    }
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path &file,
                                               std::string &error) {
    const std::string base = file.string() + ".damaged-" + utcTimeStamp();
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::filesystem::path target =
            attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (renameWithoutReplacing(file, target)) {
            return target;
        }
        if (errno != EEXIST) {
            error = describeErrno("cannot move aside", file);
            return std::nullopt;
        }
    }
    error = "cannot move aside " + file.string() + ": too many damaged copies";
    return std::nullopt;
}

} // namespace platform
