// The number of drawing threads Mesa's software renderer may start, and setting it for the
// process.
#include "platform/gl/RendererThreads.h"

#include "platform/log/SystemLog.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace platform {
namespace {

// Every task on the machine, all users' (the fourth field of /proc/loadavg, "running/all"): a
// bound of the user's that costs one read; or none when it cannot be read.
std::optional<long> tasksOnTheMachine() {
    FILE *file = std::fopen("/proc/loadavg", "re");
    if (file == nullptr) {
        return std::nullopt;
    }
    long running = 0;
    long all = 0;
    const bool read = std::fscanf(file, "%*s %*s %*s %ld/%ld", &running, &all) == 2;
    std::fclose(file);
    return read ? std::optional(all) : std::nullopt;
}

// The tasks (threads) of every process whose real user is `user`, as RLIMIT_NPROC counts them;
// a process that ends meanwhile counts or not.
long tasksOfUser(uid_t user) {
    long count = 0;
    DIR *processes = ::opendir("/proc");
    if (processes == nullptr) {
        return count;
    }
    while (const dirent *entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        FILE *status =
            std::fopen(("/proc/" + std::string(entry->d_name) + "/status").c_str(), "re");
        if (status == nullptr) {
            continue;
        }
        long realUser = -1;
        long threads = 0;
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, "Uid:", 4) == 0) {
                realUser = std::strtol(line + 4, nullptr, 10);
            } else if (std::strncmp(line, "Threads:", 8) == 0) {
                threads = std::strtol(line + 8, nullptr, 10);
                break;
            }
        }
        std::fclose(status);
        if (realUser == static_cast<long>(user)) {
            count += threads;
        }
    }
    ::closedir(processes);
    return count;
}

// How many more threads and processes this process's user may start now, when a limit binds the
// user; counted one by one only when the machine's count leaves less than `enough`.
std::optional<long> threadRoom(long enough) {
    rlimit processes{RLIM_INFINITY, RLIM_INFINITY};
    ::getrlimit(RLIMIT_NPROC, &processes);
    if (processes.rlim_cur == RLIM_INFINITY || ::getuid() == 0) {
        return std::nullopt;
    }
    const long limit = static_cast<long>(processes.rlim_cur);
    if (const std::optional<long> all = tasksOnTheMachine(); all && limit - *all >= enough) {
        return limit - *all;
    }
    return limit - tasksOfUser(::getuid());
}

int processorsOfThisProcess() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&allowed));
}

} // namespace

long rendererThreadsWanted(int processors) {
    return 2 * (2 * long{processors} + 1);
}

std::optional<const char *> rendererThreadsUnderLimits(const char *userSetting,
                                                       const RendererLimits &limits) {
    if (userSetting != nullptr) {
        return std::nullopt;
    }
    if (limits.addressSpace != RLIM_INFINITY || limits.dataSize != RLIM_INFINITY) {
        return "0";
    }
    if (limits.threadRoom &&
        *limits.threadRoom < rendererThreadsWanted(limits.processors) + programThreadReserve) {
        return "0";
    }
    return std::nullopt;
}

void keepRendererThreadsWithinLimits() {
    static bool decided = false;
    if (std::exchange(decided, true)) {
        return;
    }
    rlimit addressSpace{RLIM_INFINITY, RLIM_INFINITY};
    rlimit dataSize{RLIM_INFINITY, RLIM_INFINITY};
    ::getrlimit(RLIMIT_AS, &addressSpace);
    ::getrlimit(RLIMIT_DATA, &dataSize);
    RendererLimits limits{addressSpace.rlim_cur, dataSize.rlim_cur, std::nullopt,
                          processorsOfThisProcess()};
    const char *userSetting = std::getenv("LP_NUM_THREADS");
    if (userSetting == nullptr) {
        limits.threadRoom =
            threadRoom(rendererThreadsWanted(limits.processors) + programThreadReserve);
    }
    const std::optional<const char *> threads = rendererThreadsUnderLimits(userSetting, limits);
    if (!threads) {
        return;
    }
    // Made once, on the main thread before the renderer starts: glibc keeps the array it
    // replaces, so a thread reading a variable meanwhile reads the old array or the new one.
    ::setenv("LP_NUM_THREADS", *threads, 0);
    systemLog(LogLevel::info,
              limits.addressSpace != RLIM_INFINITY || limits.dataSize != RLIM_INFINITY
                  ? "the memory of this process is limited; the software renderer draws on one "
                    "thread"
                  : "the threads this user may start are limited; the software renderer draws "
                    "on one thread");
}

} // namespace platform
