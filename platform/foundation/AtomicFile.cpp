// Atomic replacement through rename(2), with the fsync calls that make the rename durable (whole
// files, and FileReplacement for files written piece by piece), and
// keeping damaged files aside with renameat2(RENAME_NOREPLACE) so no other file is overwritten.
#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileReplacement.h"

#include <atomic>
#include <cassert>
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
#include <utility>

namespace platform {
namespace {

std::string describeErrno(const char *what, const std::filesystem::path &path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// The failure of the system call that just failed, with its errno.
Failure errnoFailure(const char *what, const std::filesystem::path &path) {
    const int cause = errno;
    return Failure{std::string(what) + " " + path.string() + ": " + std::strerror(cause), cause};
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

Outcome<void> syncFolder(const std::filesystem::path &folder) {
    FileDescriptor descriptor(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.valid() || ::fsync(descriptor.get()) != 0) {
        return errnoFailure("cannot flush folder", folder);
    }
    return {};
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

std::filesystem::path finalLinkTarget(const std::filesystem::path &path) {
    // The kernel's own limit on the links of one lookup.
    constexpr int mostLinks = 40;
    std::filesystem::path current = path;
    for (int followed = 0; followed < mostLinks; ++followed) {
        std::error_code notALink;
        const std::filesystem::path target = std::filesystem::read_symlink(current, notALink);
        if (notALink) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

Outcome<void> createPrivateFolder(const std::filesystem::path &folder) {
    if (folder.empty()) {
        return {};
    }
    // From the top down, so that every folder made here gets the private mode (an existing
    // folder keeps its own).
    std::filesystem::path partial;
    for (const auto &part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) {
            struct stat status;
            if (::stat(partial.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
                return Failure{"cannot create the folder " + folder.string() + ": " +
                                   partial.string() + " is not a folder",
                               ENOTDIR};
            }
            continue;
        }
        const int refused = errno;
        if (refused == ENOTDIR) {
            return Failure{"cannot create the folder " + folder.string() +
                               ": something on the way to " + partial.string() + " is not a folder",
                           ENOTDIR};
        }
        // An existing folder that cannot be written to (EACCES, EROFS) is fine when it exists.
        struct stat status;
        if (::stat(partial.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            continue;
        }
        // Why mkdir refused, not why the look after it found nothing.
        return Failure{"cannot create the folder " + partial.string() + ": " +
                           std::strerror(refused),
                       refused};
    }
    return {};
}

bool createPrivateFolder(const std::filesystem::path &folder, std::string &error) {
    const Outcome<void> created = createPrivateFolder(folder);
    if (!created) {
        error = created.error();
    }
    return created.succeeded();
}

Outcome<void> replaceFileAtomically(const std::filesystem::path &file, std::string_view contents) {
    if (Outcome<void> folder = createPrivateFolder(file.parent_path()); !folder) {
        return folder;
    }
    Outcome<FileReplacement> replacement = FileReplacement::begin(file);
    if (!replacement) {
        return replacement.failure();
    }
    if (Outcome<void> written = replacement.value().write(contents); !written) {
        return written;
    }
    return replacement.value().commit();
}

bool replaceFileAtomically(const std::filesystem::path &file, std::string_view contents,
                           std::string &error) {
    const Outcome<void> replaced = replaceFileAtomically(file, contents);
    if (!replaced) {
        error = replaced.error();
    }
    return replaced.succeeded();
}

Outcome<FileReplacement> FileReplacement::begin(const std::filesystem::path &file, mode_t mode) {
    std::filesystem::path temporary = temporaryPathFor(file);
    FileDescriptor descriptor(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!descriptor.valid()) {
        return errnoFailure("cannot create", temporary);
    }
    return FileReplacement(file, std::move(temporary), std::move(descriptor));
}

FileReplacement::FileReplacement(std::filesystem::path file, std::filesystem::path temporary,
                                 FileDescriptor descriptor)
    : _file(std::move(file)), _temporary(std::move(temporary)), _descriptor(std::move(descriptor)) {
}

FileReplacement::FileReplacement(FileReplacement &&other) noexcept
    : _file(std::move(other._file)), _temporary(std::exchange(other._temporary, {})),
      _descriptor(std::move(other._descriptor)) {}

FileReplacement::~FileReplacement() {
    discard();
}

void FileReplacement::discard() {
    if (!_temporary.empty()) {
        ::unlink(_temporary.c_str());
        _temporary.clear();
    }
}

Outcome<void> FileReplacement::write(std::string_view bytes) {
    assert(_descriptor.valid());
    if (!writeAll(_descriptor.get(), bytes)) {
        return errnoFailure("cannot write", _temporary);
    }
    return {};
}

Outcome<void> FileReplacement::commit() {
    assert(_descriptor.valid());
    // The contents must be on disk before the rename makes them the file: otherwise a power
    // failure could leave the new name pointing at an empty file.
    if (::fsync(_descriptor.get()) != 0 || !_descriptor.close()) {
        Failure failure = errnoFailure("cannot write", _temporary);
        discard();
        return failure;
    }
    if (::rename(_temporary.c_str(), _file.c_str()) != 0) {
        Failure failure = errnoFailure("cannot replace", _file);
        discard();
        return failure;
    }
    _temporary.clear();
    // The rename is durable only once the folder entry is.
    return syncFolder(_file.parent_path());
}

namespace {

// The writer of a temporary file named ".<name>.<pid>.<sequence>.tmp", or 0 for another name.
pid_t temporaryFileWriter(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(temporarySuffix)) {
        return 0;
    }
    name.remove_suffix(temporarySuffix.size());
    const auto isDigits = [](std::string_view digits) {
        return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const size_t sequenceDot = name.rfind('.');
    if (sequenceDot == std::string_view::npos || !isDigits(name.substr(sequenceDot + 1))) {
        return 0;
    }
    name = name.substr(0, sequenceDot);
    const size_t pidDot = name.rfind('.');
    // At least one character of the file's own name before the process id.
    if (pidDot == std::string_view::npos || pidDot < 2) {
        return 0;
    }
    pid_t writer = 0;
    const std::string_view digits = name.substr(pidDot + 1);
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), writer);
    return isDigits(digits) && failure == std::errc() && end == digits.data() + digits.size()
               ? writer
               : 0;
}

// Removes the temporary files of the folder whose name starts as given (empty: any) and whose
// writer has ended.
void removeAbandoned(const std::filesystem::path &folder, std::string_view prefix) {
    std::error_code code;
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, code);
    for (; !code && entries != std::filesystem::directory_iterator(); entries.increment(code)) {
        const std::string name = entries->path().filename().string();
        if (!name.starts_with(prefix)) {
            continue;
        }
        const pid_t writer = temporaryFileWriter(name);
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove(entries->path(), ignored);
        }
    }
}

} // namespace

void removeAbandonedTemporaryFiles(const std::filesystem::path &file) {
    removeAbandoned(file.parent_path(), temporaryPrefix(file));
}

void removeAbandonedTemporaryFilesIn(const std::filesystem::path &folder) {
    removeAbandoned(folder, {});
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
