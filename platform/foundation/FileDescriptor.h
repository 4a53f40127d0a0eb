// An open POSIX file descriptor owned by one holder and closed when the holder goes away.
#pragma once

#include <unistd.h>
#include <utility>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : myDescriptor(descriptor) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&other) noexcept : myDescriptor(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept {
        std::swap(myDescriptor, other.myDescriptor);
        return *this;
    }
    ~FileDescriptor() {
        if (myDescriptor >= 0) {
            ::close(myDescriptor);
        }
    }

    int get() const { return myDescriptor; }
    bool valid() const { return myDescriptor >= 0; }
    // Gives up ownership: the descriptor is the caller's to close.
    int release() { return std::exchange(myDescriptor, -1); }
    // Closes now and reports the result: close can be where a delayed write error surfaces.
    bool close() { return ::close(std::exchange(myDescriptor, -1)) == 0; }

private:
    int myDescriptor;
};

} // namespace platform
