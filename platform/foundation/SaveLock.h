// An exclusive lock on "<file>.lock" beside a file that several processes save (the user
// defaults, the user's translations), held until the holder goes. Every save of the file takes it
// around reading what the file holds now and replacing it, so that each save reads what the last
// one wrote and puts its own changes over that instead of over an older copy.
#pragma once

#include "platform/foundation/FileDescriptor.h"

#include <filesystem>
#include <string>

namespace platform {

class SaveLock {
public:
    // Opens (creates) the lock file; the folder must exist.
    explicit SaveLock(const std::filesystem::path &file);
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    // Waits for the lock. False with error set when the lock file cannot be opened or locked.
    bool lock(std::string &error);

private:
    FileDescriptor _descriptor; // closing it releases the lock
};

} // namespace platform
