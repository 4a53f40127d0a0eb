// ZIP archives written with minizip over zlib.
#include "platform/archive/ZipArchive.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileReplacement.h"

#include <minizip/zip.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// "Version made by": the high byte 3 says Unix, so readers take the upper 16 bits of the
// external attributes as the file's mode; the low byte is the format version 2.0.
constexpr uLong madeByUnix = (3u << 8) | 20u;
constexpr uLong regularFileType = 0x8000;

struct ZipClose {
    void operator()(zipFile file) const { zipClose(file, nullptr); }
};
using ZipWriter = std::unique_ptr<std::remove_pointer_t<zipFile>, ZipClose>;

std::string describe(const std::filesystem::path &file, const char *what) {
    return std::string(what) + " " + file.string() + ": " + std::strerror(errno);
}

// Whether minizip's call succeeded; when not, `failure` says what failed, with the system's
// cause where the call met one (a full disk), which minizip leaves in errno.
bool zipCall(const std::function<int()> &call, const std::string &what, std::string &failure) {
    errno = 0;
    const int result = call();
    if (result == ZIP_OK) {
        return true;
    }
    const int cause = errno;
    failure = what + (result == ZIP_ERRNO && cause != 0 ? std::string(": ") + std::strerror(cause)
                                                        : std::string());
    return false;
}

// Adds one file to the archive; nothing for a file that does not exist, a failure for one that
// cannot be read.
Outcome<void> addEntry(zipFile zip, const std::filesystem::path &archive,
                       const std::filesystem::path &file) {
    FileDescriptor input(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!input.valid()) {
        if (errno == ENOENT) {
            return {};
        }
        return Failure{describe(file, "cannot open")};
    }
    struct stat status;
    if (::fstat(input.get(), &status) != 0) {
        return Failure{describe(file, "cannot look at")};
    }
    if (!S_ISREG(status.st_mode)) {
        return Failure{file.string() + " is not a regular file"};
    }
    std::string contents;
    if (!readToEnd(input, contents)) {
        return Failure{describe(file, "cannot read")};
    }

    zip_fileinfo info{};
    std::tm local{};
    localtime_r(&status.st_mtime, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    info.external_fa = ((status.st_mode & 07777) | regularFileType) << 16;

    const std::string name = file.filename().string();
    const std::string entry = " the archive entry " + name + " of " + archive.string();
    const int zip64 = contents.size() >= 0xffffffffu ? 1 : 0;
    std::string failure;
    if (!zipCall(
            [&] {
                return zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0,
                                               nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                               -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                               nullptr, 0, madeByUnix, 0, zip64);
            },
            "cannot start" + entry, failure)) {
        return Failure{failure};
    }
    // Written in pieces, since one write takes at most an unsigned int of bytes.
    constexpr size_t piece = 1u << 20;
    for (size_t offset = 0; offset < contents.size(); offset += piece) {
        const size_t length = std::min(piece, contents.size() - offset);
        if (!zipCall(
                [&] {
                    return zipWriteInFileInZip(zip, contents.data() + offset,
                                               static_cast<unsigned>(length));
                },
                "cannot write" + entry, failure)) {
            zipCloseFileInZip(zip);
            return Failure{failure};
        }
    }
    if (!zipCall([&] { return zipCloseFileInZip(zip); }, "cannot finish" + entry, failure)) {
        return Failure{failure};
    }
    return {};
}

} // namespace

Outcome<void> writeZipArchive(const std::filesystem::path &archive,
                              const std::vector<std::filesystem::path> &files) {
    std::string error;
    if (!createPrivateFolder(archive.parent_path(), error)) {
        return Failure{error};
    }
    // The archive is written into the replacement's new file (named as every atomic write's,
    // so that the sweep of a dead writer's files at start finds it), which is flushed to disk
    // before it is renamed into place; not committed, it is removed.
    Outcome<FileReplacement> replacement = FileReplacement::begin(archive);
    if (!replacement) {
        return Failure{replacement.error()};
    }
    const std::filesystem::path partial = replacement.value().temporaryPath();
    Outcome<void> written;
    {
        ZipWriter zip(zipOpen64(partial.c_str(), APPEND_STATUS_CREATE));
        if (!zip) {
            return Failure{describe(partial, "cannot create")};
        }
        for (const std::filesystem::path &file : files) {
            if (written = addEntry(zip.get(), archive, file); !written) {
                break;
            }
        }
        std::string failure;
        if (written && !zipCall([&] { return zipClose(zip.release(), nullptr); },
                                "cannot finish the archive " + archive.string(), failure)) {
            written = Failure{failure};
        }
    }
    if (written) {
        written = replacement.value().commit();
    }
    return written;
}

} // namespace platform
