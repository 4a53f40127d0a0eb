// An open POSIX file descriptor owned by one holder and closed when the holder goes away, and
// reading one to its end.
#pragma once

#include <cerrno>
#include <string>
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

// Appends what is left to read of the descriptor to `contents`; false, with errno set, when a
// read fails.
inline bool readToEnd(const FileDescriptor &file, std::string &contents) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace platform
