// Lines written to standard output at once.
#include "platform/foundation/StandardOutput.h"

#include "platform/foundation/ProcessSurroundings.h"
#include "platform/foundation/WholeWrite.h"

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

void writeWholeLinesStillBuffered() {
    // Not waiting for the lock: the thread that holds it may be the one waiting for memory, or
    // for the thread that ends the program.
    if (ftrylockfile(stdout) != 0) {
        return;
    }
    // The C library's own stream (struct _IO_FILE): the bytes written to it and not yet to its
    // file lie from _IO_write_base to _IO_write_ptr, within the buffer.
    const FILE &stream = *stdout;
    const char *const begin = stream._IO_write_base;
    const char *end = stream._IO_write_ptr;
    if (stream._fileno >= 0 && begin != nullptr && stream._IO_buf_base <= begin && begin < end &&
        end <= stream._IO_buf_end) {
        while (end != begin && end[-1] != '\n') {
            --end;
        }
        writeWhole(stream._fileno, begin, static_cast<std::size_t>(end - begin));
    }
    funlockfile(stdout);
}

} // namespace platform
