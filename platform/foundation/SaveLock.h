// An exclusive lock on "<file>.lock" beside a file that several processes save (the user
// defaults, the user's translations), held until the holder goes. Every save of the file takes it
// around reading what the file holds now and replacing it, so that each save reads what the last
// one wrote and puts its own changes over that instead of over an older copy.
//
// The lock is only ever tried, never waited for without end: another process may hold it for as
// long as it likes (a program of the user's, `flock FILE.lock COMMAND`), and a program that
// waited would stop drawing and answering. A save that finds it held is tried again later; a
// program at its end waits for it a moment (another instance's save holds it for milliseconds).
#pragma once

#include "platform/Outcome.h"
#include "platform/foundation/FileDescriptor.h"

#include <filesystem>

namespace platform {

class SaveLock {
public:
    // Opens (creates) the lock file; the folder must exist.
    explicit SaveLock(const std::filesystem::path &file);
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    // Takes the lock if it is free, or becomes free within wait seconds (0: free now). A lock
    // another process holds fails with EWOULDBLOCK (heldByAnother); a lock file that cannot be
    // opened or locked fails with that call's errno.
    Outcome<void> lock(double wait = 0);

    static bool heldByAnother(const Failure &failure);
    static std::filesystem::path lockFileOf(const std::filesystem::path &file);

    // The pause between tries of a save whose lock another process holds: the save lands soon
    // after the holder lets go, however long it held the lock.
    static constexpr double retryDelay = 0.25;
    // How long a program at its end waits for a lock another process holds before it gives its
    // last save up: far longer than a save of another instance takes, far shorter than the
    // moment the program's wind-down may take.
    static constexpr double waitAtEnd = 0.5;

private:
    std::filesystem::path _lockFile;
    FileDescriptor _descriptor; // closing it releases the lock
    int _openError = 0;
};

} // namespace platform
