// Lines written to standard output at once.
#include "platform/foundation/StandardOutput.h"

#include "platform/foundation/ProcessSurroundings.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace platform {

int printLine(std::string_view line) {
    if (ProcessSurroundings::closedAtStart(STDOUT_FILENO)) {
        return EBADF;
    }
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
        std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

} // namespace platform
