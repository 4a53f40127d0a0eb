// Lets a store read its own objects safely while other threads write them in place. Code outside
// transactions (sensor readings, widget updates) writes stored objects under a lock that the
// store does not own, the tree mirror's node lock; a store that copies or tests one of its
// objects asks every attached guard to hold that same lock around the read.
#pragma once

#include "vorlund/Reference.h"

#include <functional>

namespace vorlund {

class InPlaceWriteGuard {
public:
    virtual ~InPlaceWriteGuard() = default;

    // Runs `read` while holding the lock under which in-place writers change the object with
    // this own Reference (or simply runs it when the guard knows no such object). Called with
    // no lock of the store held, so that the guard's lock comes first as it does for writers.
    virtual void readLocked(const Reference &object, const std::function<void()> &read) = 0;
};

} // namespace vorlund
