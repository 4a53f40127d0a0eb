// A library that a test preloads into a program (LD_PRELOAD) to give it an allocation refused
// and handled, as a program handles a picture too big for memory: as it loads, it asks malloc
// for the whole of a process's address space, is refused, and goes on. Nothing else changes.
#include <cstddef>
#include <cstdlib>

namespace {

__attribute__((constructor)) void askForMoreThanThereIs() {
    // volatile: the request is made, not left out as unused.
    void *volatile block = std::malloc(std::size_t{1} << 47);
    std::free(block);
}

} // namespace
