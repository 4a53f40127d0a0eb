// The monotonic clock as a count of nanoseconds: a plain number that fits in a lock-free atomic
// and a thread-local, read where std::chrono's clocks promise nothing (signal handlers, the
// allocation functions the whole process calls). Async-signal-safe.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

inline std::int64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

} // namespace platform
