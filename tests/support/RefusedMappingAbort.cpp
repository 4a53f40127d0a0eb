// A library that a test preloads into a program (LD_PRELOAD) to make it do on demand what the
// renderer's code generator does when the memory for a shader's code cannot be mapped: on
// SIGUSR1 the thread that takes the signal maps the whole of a process's address space, is
// refused, and aborts. Nothing else changes; the programs themselves have no such hook.
#include "tests/support/OnSIGUSR1.h"

#include <cstddef>
#include <cstdlib>
#include <sys/mman.h>

namespace {

void abortWhereTheMappingFoundNoMemory(int) {
    void *volatile mapping = mmap(nullptr, std::size_t{1} << 47, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    static_cast<void>(mapping);
    std::abort();
}

__attribute__((constructor)) void abortOnSIGUSR1() {
    testsupport::onSIGUSR1(&abortWhereTheMappingFoundNoMemory);
}

} // namespace
