// A library that a test preloads into a program (LD_PRELOAD) to give it a real fault on demand:
// on SIGUSR1 the thread that takes the signal writes through a wild pointer, as a fault in the
// program's own code would, and the kernel answers with SIGSEGV. Nothing else changes; the
// programs themselves have no such hook.
#include "tests/support/OnSIGUSR1.h"

#include <cstdint>

namespace {

// Where nothing is mapped: far above the null page, far below the program and its libraries.
constexpr std::uintptr_t wildAddress = 0xdead0000;

void writeThroughAWildPointer(int) {
    auto *volatile wild = reinterpret_cast<volatile int *>(wildAddress);
    *wild = 1;
}

__attribute__((constructor)) void faultOnSIGUSR1() {
    testsupport::onSIGUSR1(&writeThroughAWildPointer);
}

} // namespace
