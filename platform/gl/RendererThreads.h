// Mesa's software renderer kept from threads it cannot be sure to make.
//
// llvmpipe (Mesa 22, Debian 12) starts one drawing thread per processor with the context and
// does not check that each was made: when one is refused, the next frame waits for it for ever.
// A thread is refused when the process's address space or data size is limited (ulimit -v or
// -d, prlimit) and the limit leaves no room for another stack; how much room is left when the
// renderer starts depends on what the program's other threads have mapped by then (malloc's
// arenas among them), so a limit can hang one run and let the next through. Under such a limit
// the renderer therefore draws on the thread that asks it to (LP_NUM_THREADS=0): no frame can
// wait for a thread that was never made, and the memory the limit leaves goes to drawing.
// Without a limit, and when the user set LP_NUM_THREADS, nothing changes.
#pragma once

#include <sys/resource.h>

#include <optional>

namespace platform {

// The value LP_NUM_THREADS must be given, from the variable's present value (null when unset)
// and the soft limits of the address space and the data size (RLIM_INFINITY when there is
// none); nothing when it must be left as it is. Decides only: sets nothing.
std::optional<const char *>
rendererThreadsUnderLimits(const char *userSetting, rlim_t addressSpaceLimit, rlim_t dataSizeLimit);

// Decides for this process from its own environment and limits and sets LP_NUM_THREADS when
// it must. Runs once; on the main thread, before the first context (Mesa reads the variable
// when its renderer starts).
void keepRendererThreadsWithinLimits();

} // namespace platform
