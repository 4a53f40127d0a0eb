// Whether an allocation has found no memory in this process, whichever library asked for it.
//
// The C library's allocation functions (malloc, calloc, realloc, reallocarray, memalign,
// posix_memalign, aligned_alloc, valloc, pvalloc) are replaced for the process by ones that call
// the C library's own and note when it gives nothing: the dynamic linker binds every library's
// calls, also those of libraries loaded at run time (Mesa's driver, LLVM), to the program's own
// definitions, which the link exports (platform/CMakeLists.txt). operator new allocates through
// malloc, so its failures are noted too.
//
// A library that does not check what malloc gave it crashes later, on the null it got; one that
// aborts when it finds no memory aborts. Either is then told from a crash or an abort of any
// other cause by this alone: memory was asked for and not had (OutOfMemory.h). How near the
// process is to a limit tells nothing: the C library reserves address space for each thread's
// heap, which keeps a process near its limit of address space for its whole run.
//
// Under AddressSanitizer or ThreadSanitizer, whose runtimes replace the same functions, nothing
// is replaced and nothing noted.
#pragma once

namespace platform {

// Whether an allocation has found no memory since the process started. Any thread, also a
// signal handler.
bool allocationHasFailed();

} // namespace platform
