// Output files through FileReplacement where the path is (or will be) a regular file, and
// through one plain descriptor where it is a device or a FIFO, which a rename would replace.
#include "platform/foundation/OutputFile.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileReplacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

Outcome<void> replaceRegularFile(const std::filesystem::path &target, std::string_view bytes) {
    Outcome<FileReplacement> replacement = FileReplacement::begin(target, 0666);
    if (!replacement) {
        return Failure{replacement.error()};
    }
    if (Outcome<void> written = replacement.value().write(bytes); !written) {
        return written;
    }
    return replacement.value().commit();
}

// Writes into what is there. Nothing answers for a regular file, which the caller replaces
// instead: one may have taken the place of the device between the look and the open.
std::optional<Outcome<void>> writeInto(const std::filesystem::path &target,
                                       std::string_view bytes) {
    // Neither made nor emptied, and not waited for: a FIFO without a reader fails at once.
    FileDescriptor descriptor(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!descriptor.valid()) {
        return Failure{errno == ENXIO    ? "nothing reads from the FIFO"
                       : errno == EISDIR ? "it is a folder"
                                         : std::strerror(errno)};
    }
    struct stat status;
    if (::fstat(descriptor.get(), &status) != 0) {
        return Failure{std::strerror(errno)};
    }
    if (S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Failure{std::strerror(errno)};
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return Failure{written < 0 ? std::strerror(errno) : "it takes no more bytes"};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (!descriptor.close()) {
        return Failure{std::strerror(errno)};
    }
    return Outcome<void>();
}

} // namespace

Outcome<void> writeOutputFile(const std::filesystem::path &path, std::string_view bytes) {
    const std::filesystem::path target = finalLinkTarget(path);
    struct stat status;
    if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        if (std::optional<Outcome<void>> written = writeInto(target, bytes)) {
            return *written;
        }
    }
    return replaceRegularFile(target, bytes);
}

} // namespace platform
