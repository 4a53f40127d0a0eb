// What another process of this machine has used so far, read from /proc while it runs: its
// processor time and its most resident memory, as its reaping would tell them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace platform {

struct ProcessUsage {
    // User and system time, in seconds (to the kernel's clock tick).
    double processorSeconds = 0;
    // VmHWM.
    std::uint64_t peakResidentBytes = 0;
};

// None when the process is gone or has ended (an ended process has no memory left to tell).
std::optional<ProcessUsage> processUsage(pid_t process);

} // namespace platform
