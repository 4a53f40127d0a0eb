// What the shell around a program gave it, taken in first thing in main, so that it stays the
// user's and never mixes with the program's own files:
//
// - A standard stream that was closed (`>&-`) is opened on /dev/null. Otherwise the first file
//   the program opens would take its number, and what the program prints or says there would
//   land in that file (a recording holding the readings between its samples). The program runs
//   as with the stream on /dev/null, except where printing is its job: printLine
//   (StandardOutput.h) answers EBADF for a standard output that was closed, so that the program
//   says it cannot print, as it says so for any output it cannot write.
// - SIGXFSZ is ignored, so that a write past the file size limit (`ulimit -f`) fails with EFBIG
//   ("File too large") and is said as a write to a full disk is, rather than ending the program
//   by the signal with the line it was writing cut and its temporary files left behind. The
//   programs it starts get the signal back as the program was given it
//   (ignoresFileSizeSignalItself).
#pragma once

namespace platform {

class ProcessSurroundings {
public:
    // Called once, first thing in main: before anything opens a file or makes a thread.
    static void takeIn();
    // Whether the standard stream (0, 1 or 2) was closed when the program started.
    static bool closedAtStart(int standardStream);
    // Whether takeIn ignored SIGXFSZ, which the program was given at its default action: the
    // programs it starts then get the default back.
    static bool ignoresFileSizeSignalItself();
};

} // namespace platform
