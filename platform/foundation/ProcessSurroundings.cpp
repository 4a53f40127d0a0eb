// The standard streams a program was started without, filled with /dev/null, and the file size
// limit's signal ignored.
#include "platform/foundation/ProcessSurroundings.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace platform {
namespace {

// Written once by takeIn, before the program has other threads.
bool closedStreams[3] = {false, false, false};
bool fileSizeSignalTakenOver = false;

} // namespace

void ProcessSurroundings::takeIn() {
    // In order: with the lower streams open, the stream's number is the lowest free one, which
    // open() takes.
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        closedStreams[stream] = true;
        // Not closed on exec: the programs it starts get the same standard streams. Without a
        // /dev/null to open, the stream stays closed: there is nothing safer to put there.
        [[maybe_unused]] const int opened =
            ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
    fileSizeSignalTakenOver = std::signal(SIGXFSZ, SIG_IGN) == SIG_DFL;
}

bool ProcessSurroundings::closedAtStart(int standardStream) {
    return standardStream >= STDIN_FILENO && standardStream <= STDERR_FILENO &&
           closedStreams[standardStream];
}

bool ProcessSurroundings::ignoresFileSizeSignalItself() {
    return fileSizeSignalTakenOver;
}

} // namespace platform
