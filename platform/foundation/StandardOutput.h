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

} // namespace platform
