// Lines for whoever reads a program's standard output (a script waiting for a picture's path, a
// pipe into `head`), written at once. A line that cannot be written (a full disk, a reader gone)
// is the program's to say and end on: left in the buffer, its loss would show only at exit,
// where nobody looks.
#pragma once

#include <string_view>

namespace platform {

// Writes the line and a line break to standard output and flushes it: 0 when written, else the
// error number of why not. A standard output that the program was started without (closed, and
// filled with /dev/null: ProcessSurroundings) has nobody to read the line: EBADF, as for the
// closed stream.
int printLine(std::string_view line);

// For a program that ends at once, without exit() (running out of memory, a thread it cannot go
// without): writes the whole lines standard output still holds in its buffer to its file, when
// no other thread is writing to it. A line not yet finished is left out: half of it would read
// as a line the program never said.
//
// It may run in a crash's signal handler on the very thread that was writing to the stream: the
// C streams' lock is recursive, and taken again by its holder. The stream is therefore only
// read, never flushed or changed: its buffer up to the last line break within it, when the
// bounds of what is written lie in order within the buffer; bounds out of order, as a thread
// stopped while it moved them may leave them, give nothing to write. A stream without a file of
// its own (fopencookie) writes nothing either: its functions are the code that may have faulted.
// Async-signal-safe.
void writeWholeLinesStillBuffered();

} // namespace platform
