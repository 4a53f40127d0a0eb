// Whether a thread has just asked for memory and not had it, whichever library asked.
//
// The C library's allocation functions (malloc, calloc, realloc, reallocarray, memalign,
// posix_memalign, aligned_alloc, valloc, pvalloc) and mmap (mmap64) are replaced for the process
// by ones that forward each call to the allocator the process would have called without them
// (one preloaded with LD_PRELOAD, such as jemalloc or tcmalloc, or else the C library's; pvalloc
// as that allocator's memalign of whole pages, for not every allocator has a pvalloc) and note
// when it gives nothing: the dynamic linker binds every library's calls, also those of libraries
// loaded at run time (Mesa's driver, LLVM, whose code generator maps its code's memory itself),
// to the program's own definitions, which the link exports (platform/CMakeLists.txt). operator
// new allocates through malloc, so its failures are noted too. A request refused for its size
// alone (a count of elements whose bytes no size can hold), or a mapping refused for its
// arguments, asks for no memory, and is not noted; nor is a mapping refused in a way its caller
// falls back from (huge pages, a fixed or hinted address), which says nothing of whether memory
// can be had. The C library's own mappings (malloc's, thread stacks') call the kernel directly:
// their failures reach the caller as malloc's or pthread_create's.
//
// A library that does not check what malloc gave it crashes on the null soon after; one that
// aborts when it finds no memory aborts at once, at most formatting a line of what failed first
// (a failed assertion asks memory for its message). Code that handled the failure goes on, and
// asks for memory again. A failure is therefore "just" found while its thread has made no more
// than a few allocations since, and only for a moment: a failure handled long ago says nothing
// of a crash now.
//
// Under a tool that replaces the allocator in the program too (valgrind), and under
// AddressSanitizer or ThreadSanitizer, whose runtimes replace the same functions, nothing is
// noted.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// How many allocations of the thread may follow a failure that is just found, and for how long.
inline constexpr std::uint32_t allocationsAfterAFailure = 8;
inline constexpr std::chrono::seconds sinceAFailure{1};

// Whether an allocation of this thread has just found no memory. Async-signal-safe.
bool thisThreadJustFoundNoMemory();

} // namespace platform
