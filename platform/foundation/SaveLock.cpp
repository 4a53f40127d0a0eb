// The save lock: flock(2) on a file of its own, which a replacement of the saved file by rename
// cannot take away.
#include "platform/foundation/SaveLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace platform {

SaveLock::SaveLock(const std::filesystem::path &file)
    : _descriptor(::open((file.string() + ".lock").c_str(),
                         O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600)) {}

bool SaveLock::lock(std::string &error) {
    if (!_descriptor.valid()) {
        error = std::string("cannot open the lock file: ") + std::strerror(errno);
        return false;
    }
    while (::flock(_descriptor.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = std::string("cannot lock the lock file: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace platform
