// Running out of memory ends a program with one line that says so and status 1, never with an
// abort or a crash. Two ways lead there:
//
// - An allocation of ours that finds no memory, through the new-handler (every operator new,
//   and the framework's containers, vorlund/MSystemAllocation.h), on any thread. It is noticed
//   where the allocation fails, not where std::bad_alloc would arrive: an exception from a thread
//   of its own, or through a function that may not throw, would end the program in
//   std::terminate, and a top-level catch in main sees neither.
// - A library of C code that does not check what malloc gave it (Mesa's renderer, under a
//   limit of the address space, crashes so while it makes its context), or that aborts when it
//   finds no memory (its code generator): a crash (SIGSEGV, SIGBUS) or an abort (SIGABRT) while
//   the process is within outOfMemoryMargin of its memory limit (RLIMIT_AS or RLIMIT_DATA) is
//   taken for running out. Any other such signal goes on to the handler installed before, or
//   ends the program as it would have. So is std::terminate at the limit (a thread that could
//   not be made throws std::system_error) or for a std::bad_alloc.
//
// The program then ends at once with _exit: a program without memory cannot be trusted to wind
// down, and exit() would destroy static objects under threads that still use them. Standard
// output is flushed first when no other thread is writing to it, so that whole lines already
// printed are not lost.
#pragma once

#include <cstdint>

namespace platform {

// Far beyond what a failed allocation leaves unused at the limit: at most a frame's pixels,
// a few megabytes (the renderer and its code generator fail with a few kilobytes and a megabyte
// or two left).
constexpr std::uint64_t outOfMemoryMargin = 32u << 20;

// From now on, running out of memory ends the program with "<program>: out of memory" on
// standard error and status 1. Called first thing in main.
void endWhenOutOfMemory(const char *program);
// The same for a helper whose caller tells its users what happened: it ends with the status
// alone, saying nothing.
void endSilentlyWhenOutOfMemory(int status);

} // namespace platform
