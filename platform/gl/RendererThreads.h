// Mesa's software renderer kept from threads it cannot be sure to make.
//
// llvmpipe (Mesa 22, Debian 12) starts its drawing threads with its first context and does not
// check that each was made: when one is refused, the next frame waits for it for ever. It starts,
// for each of its screens, a rasterising thread and a compute thread for every processor the
// process may run on, and one for its shader cache; a window on X11 makes two screens (SDL's look
// at GLX, then the EGL display), an offscreen run one: 34 threads for a window on 8 processors.
//
// A thread is refused in two ways:
// - the process's address space or data size is limited (ulimit -v or -d, prlimit) and the limit
//   leaves no room for another stack; how much room is left when the renderer starts depends on
//   what the program's other threads have mapped by then (malloc's arenas among them), so a limit
//   can hang one run and let the next through;
// - the user's threads and processes reach their limit (ulimit -u, RLIMIT_NPROC), which counts
//   every thread of every process the user runs on the machine and binds every user but root.
//   Most systems set one (half the system's most threads, by default: tens of thousands), far
//   beyond what the renderer takes, so the limit alone decides nothing: the room it leaves does.
//   One set low, or a user who runs nearly as many as it allows, leaves too little.
// Under a limit of memory, or when the room the user's limit leaves now is less than the renderer's
// threads and a reserve for the program's own (its threads and the processes it starts) and for
// what the user starts meanwhile, the renderer draws on the thread that asks it to
// (LP_NUM_THREADS=0): no frame can wait for a thread that was never made. Otherwise, and when the
// user set LP_NUM_THREADS, nothing changes.
#pragma once

#include <sys/resource.h>

#include <optional>

namespace platform {

struct RendererLimits {
    // The soft limits of the address space and the data size (RLIM_INFINITY when there is none).
    rlim_t addressSpace = RLIM_INFINITY;
    rlim_t dataSize = RLIM_INFINITY;
    // How many more threads and processes the user may start now; none when no limit binds the
    // user (there is none, or the user is root).
    std::optional<long> threadRoom;
    // The processors the process may run on.
    int processors = 1;
};

// The threads the renderer starts when left to itself, on that many processors: for a window's
// two screens.
long rendererThreadsWanted(int processors);
// The room beyond the renderer's threads that the program keeps for its own: its threads and the
// processes it starts with theirs, eleven for the instrument showing its manual in a window (the
// page trial's process among them), and as many again twice over for what else the user starts
// meanwhile.
constexpr long programThreadReserve = 32;

// The value LP_NUM_THREADS must be given, from the variable's present value (null when unset)
// and the limits; nothing when it must be left as it is. Decides only: sets nothing.
std::optional<const char *> rendererThreadsUnderLimits(const char *userSetting,
                                                       const RendererLimits &limits);

// Decides for this process from its own environment and limits and sets LP_NUM_THREADS when
// it must. Runs once; on the main thread, before the first context (Mesa reads the variable
// when its renderer starts).
void keepRendererThreadsWithinLimits();

} // namespace platform
