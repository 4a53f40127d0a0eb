// An open POSIX file descriptor owned by one holder and closed when the holder goes away,
// opening a file that must be a regular one, and reading one to its end.
#pragma once

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : _descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&other) noexcept : _descriptor(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept {
        std::swap(_descriptor, other._descriptor);
        return *this;
    }
    ~FileDescriptor() {
        if (_descriptor >= 0) {
            ::close(_descriptor);
        }
    }

    int get() const { return _descriptor; }
    bool valid() const { return _descriptor >= 0; }
    // Gives up ownership: the descriptor is the caller's to close.
    int release() { return std::exchange(_descriptor, -1); }
    // Closes now and reports the result: close can be where a delayed write error surfaces.
    bool close() { return ::close(std::exchange(_descriptor, -1)) == 0; }

private:
    int _descriptor;
};

// Opens the file to read it without waiting in open() for a FIFO's writer or a device, and keeps
// it only when it is a regular file: what was opened is what is checked, so nothing can be swapped
// in between. Otherwise an invalid descriptor with errno set: EINVAL for what is not a regular
// file (a FIFO, a device, a folder), which would hold a reader for ever or never end.
inline FileDescriptor openRegularFile(const char *path) {
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!file.valid()) {
        return file;
    }
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISREG(status.st_mode) ? errno : EINVAL;
        file = FileDescriptor(-1);
        errno = error;
    }
    return file;
}

// How much a reader of a whole file asks for at a time. Its buffer is on the heap: a stack may
// be as small as the shell's limit (ulimit -s 64), the main thread's and every other's.
inline constexpr std::size_t readPieceBytes = 65536;

// Appends what is left to read of the descriptor to `contents`; false, with errno set, when a
// read fails.
inline bool readToEnd(const FileDescriptor &file, std::string &contents) {
    const std::unique_ptr<char[]> buffer(new char[readPieceBytes]);
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.get(), readPieceBytes);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0;
        }
        contents.append(buffer.get(), static_cast<std::size_t>(count));
    }
}

} // namespace platform
