// Freezes the framework clock for a test's scope and lets it follow the system afterwards.
#pragma once

#include "vorlund/framework/MClock.h"

namespace testsupport {

class ScopedFrozenClock {
public:
    explicit ScopedFrozenClock(double seconds) { vorlund::MClock::set(seconds); }
    ~ScopedFrozenClock() { vorlund::MClock::followSystem(); }
    ScopedFrozenClock(const ScopedFrozenClock &) = delete;
    ScopedFrozenClock &operator=(const ScopedFrozenClock &) = delete;
};

} // namespace testsupport
