// An open POSIX file descriptor owned by one holder and closed when the holder goes away.
#pragma once

#include <unistd.h>
#include <utility>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : _descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() {
        if (_descriptor >= 0) {
            ::close(_descriptor);
        }
    }

    int get() const { return _descriptor; }
    bool valid() const { return _descriptor >= 0; }
    // Closes now and reports the result: close can be where a delayed write error surfaces.
    bool close() { return ::close(std::exchange(_descriptor, -1)) == 0; }

private:
    int _descriptor;
};

} // namespace platform
