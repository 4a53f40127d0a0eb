// A process's address space limited to what it has mapped and a little more, as a limit it
// runs near (`prlimit --as`, the C library's reserves for its threads' heaps) leaves it, and
// malloc asked until it finds no memory, as a library that runs out does.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace testsupport {

inline constexpr std::uint64_t megabyte = 1 << 20;

// Limits the address space to what the process has mapped and `room` more.
inline void leaveAddressSpaceRoom(std::uint64_t room) {
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * std::uint64_t(sysconf(_SC_PAGESIZE)) + room;
    setrlimit(RLIMIT_AS, &limit);
}

// Where each allocation goes, so that none can be left out as unused.
inline char *volatile lastMallocBlock = nullptr;

// Takes memory from malloc, never freed, until malloc finds none (lastMallocBlock then holds
// the null it gave). Only under a limit of the address space: without one, the whole machine's.
inline void mallocUntilNone() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        std::abort();
    }
    do {
        lastMallocBlock = static_cast<char *>(std::malloc(megabyte));
    } while (lastMallocBlock != nullptr);
}

} // namespace testsupport
