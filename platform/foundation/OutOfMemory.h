// Running out of memory ends a program with one line that says so and status 1, never with an
// abort or a crash. Four ways lead there:
//
// - An allocation of ours that finds no memory, through the new-handler (every operator new,
//   and the framework's containers, vorlund/MSystemAllocation.h), on any thread. It is noticed
//   where the allocation fails, not where std::bad_alloc would arrive: an exception from a thread
//   of its own, or through a function that may not throw, would end the program in
//   std::terminate, and a top-level catch in main sees neither.
// - A library of C code that does not check what malloc gave it (Mesa's renderer, under a
//   limit of the address space, crashes so while it makes its context), or that aborts when it
//   finds no memory (its code generator): a fault through a null pointer (SIGSEGV or SIGBUS at
//   one of the lowest addresses, where nothing is mapped) or an abort of the process's own
//   (SIGABRT), on a thread that has just asked for memory and not had it
//   (AllocationFailures.h), is taken for running out.
// - std::terminate for a std::bad_alloc, or for the std::system_error of a thread that could not
//   be made when a thread's stack cannot be had either.
// - The main thread's stack growing past its limit (ulimit -s): a fault just below the lowest
//   address the limit allows, taken on a stack of the handler's own. The line names the limit
//   ("<program>: out of memory: the stack reached its limit of 64 KiB (ulimit -s)"). Other
//   threads' stacks cannot be watched so (Mesa's threads have no stack for a handler): the
//   programs' own threads keep large buffers off their stacks instead.
//
// Anything else stays what it is, however near the process is to a limit of its memory: a crash
// or an abort on a thread whose allocations all found memory (or whose failure was handled: it
// went on, and asked for more), a fault at any other address, SIGILL and SIGFPE, and a signal
// another process sent (kill -ABRT), go on to the handler installed before (or to the crash
// reports', installed after: CrashReporter), or end the program as they would have.
//
// The second way is a guess: the fault or the abort most likely answers the memory that was not
// had, but the thread's own code could have faulted there all the same. A crash report is
// therefore kept for it (CrashReporter writes it before it ends the program as out of memory);
// the others are known for what they are.
//
// The program then ends at once with _exit: a program without memory cannot be trusted to wind
// down, and exit() would destroy static objects under threads that still use them. The whole
// lines standard output still holds are written first when no other thread is writing to it
// (StandardOutput.h), so that lines already printed are not lost.
#pragma once

#include <csignal>
#include <system_error>

namespace platform {

// From now on, running out of memory ends the program with "<program>: out of memory" on
// standard error and status 1. Called first thing in main.
void endWhenOutOfMemory(const char *program);
// The same for a helper whose caller tells its users what happened: it ends with the status
// alone, saying nothing.
void endSilentlyWhenOutOfMemory(int status);

// What a crash's signal says of memory.
enum class SignalOfMemory {
    // Nothing: a crash as any other (also before endWhenOutOfMemory or its silent peer).
    none,
    // The main thread's stack ran into its limit: the fault's address says so.
    ranOut,
    // A fault through a null, or an abort, on a thread whose allocation has just found no
    // memory: most likely a library's answer to it, possibly a fault of the thread's own.
    presumablyRanOut,
};

// For a handler of a crash's signal installed after endWhenOutOfMemory (or its silent peer),
// which takes the signal from it (the crash reports'): what the signal says of memory, and, for
// a signal that says the program ran out, the program's end as their own handler ends it, with
// its line and status. Both async-signal-safe.
SignalOfMemory signalOfMemory(const siginfo_t &info);
[[noreturn]] void endOutOfMemory(const siginfo_t &info);
// The same for a terminate handler installed after them (the crash reports', the
// application's), which takes std::terminate from theirs: ends the program as out of memory when
// the exception being handled came of running out.
void endIfOutOfMemory();

// For a thread the system refused (the std::system_error std::thread throws): ends the program
// as out of memory when no stack could be had for it, as the terminate handler would; otherwise
// (the user's limit on threads and processes refused it, say), or before endWhenOutOfMemory or
// its silent peer was called, returns.
void endIfThreadRefusedForWantOfMemory(const std::system_error &error);

} // namespace platform
