// The number of drawing threads Mesa's software renderer may start, and setting it for the
// process.
#include "platform/gl/RendererThreads.h"

#include "platform/log/SystemLog.h"

#include <cstdlib>
#include <utility>

namespace platform {

std::optional<const char *> rendererThreadsUnderLimits(const char *userSetting,
                                                       rlim_t addressSpaceLimit,
                                                       rlim_t dataSizeLimit) {
    if (userSetting != nullptr) {
        return std::nullopt;
    }
    if (addressSpaceLimit == RLIM_INFINITY && dataSizeLimit == RLIM_INFINITY) {
        return std::nullopt;
    }
    return "0";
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
    const std::optional<const char *> threads = rendererThreadsUnderLimits(
        std::getenv("LP_NUM_THREADS"), addressSpace.rlim_cur, dataSize.rlim_cur);
    if (!threads) {
        return;
    }
    // Made once, on the main thread before the renderer starts: glibc keeps the array it
    // replaces, so a thread reading a variable meanwhile reads the old array or the new one.
    ::setenv("LP_NUM_THREADS", *threads, 0);
    systemLog(LogLevel::info,
              "the memory of this process is limited; the software renderer draws on one thread");
}

} // namespace platform
