// Writing all of some bytes to a file descriptor, however many writes it takes. Async-signal-safe:
// the handlers of crashes and of running out of memory say their lines with it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace platform {

// Whether all of the bytes were written; errno says why not (EIO when the file took none).
inline bool writeWhole(int file, const char *bytes, std::size_t length) {
    for (std::size_t written = 0; written < length;) {
        const ssize_t count = ::write(file, bytes + written, length - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            errno = count == 0 ? EIO : errno;
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace platform
