// The save lock: flock(2) on a file of its own, which a replacement of the saved file by rename
// cannot take away.
#include "platform/foundation/SaveLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>

namespace platform {

SaveLock::SaveLock(const std::filesystem::path &file)
    : _lockFile(lockFileOf(file)),
      _descriptor(
          ::open(_lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600)),
      _openError(_descriptor.valid() ? 0 : errno) {}

std::filesystem::path SaveLock::lockFileOf(const std::filesystem::path &file) {
    return file.string() + ".lock";
}

bool SaveLock::heldByAnother(const Failure &failure) {
    return failure.errorNumber == EWOULDBLOCK;
}

Outcome<void> SaveLock::lock(double wait) {
    if (!_descriptor.valid()) {
        return Failure{"cannot open the lock file " + _lockFile.string() + ": " +
                           std::strerror(_openError),
                       _openError};
    }
    // flock(2) has no timeout: a wait is a few tries, each without blocking.
    constexpr auto pause = std::chrono::milliseconds(10);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    while (::flock(_descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        const int refused = errno;
        if (refused == EINTR) {
            continue;
        }
        if (refused != EWOULDBLOCK) {
            return Failure{"cannot lock the lock file " + _lockFile.string() + ": " +
                               std::strerror(refused),
                           refused};
        }
        if (std::chrono::steady_clock::now() + pause > end) {
            return Failure{"another process holds its lock " + _lockFile.string(), EWOULDBLOCK};
        }
        std::this_thread::sleep_for(pause);
    }
    return {};
}

} // namespace platform
