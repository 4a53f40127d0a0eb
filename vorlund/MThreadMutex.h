// The framework's mutex: always recursive, so the thread that holds it may lock it again.
#pragma once

#include <mutex>

namespace vorlund {

class MThreadMutex {
public:
    void lock() { _mutexImpl.lock(); }
    void unlock() { _mutexImpl.unlock(); }
    // For std::scoped_lock and friends.
    bool try_lock() { return _mutexImpl.try_lock(); }

private:
    std::recursive_mutex _mutexImpl;
};

// The scoped guard every holder of an MThreadMutex uses.
using MThreadMutexLock = std::lock_guard<MThreadMutex>;

} // namespace vorlund
