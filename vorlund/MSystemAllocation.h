// Memory for the framework's containers, which take it from the system allocator (to grow an
// array without moving its elements one by one through operator new), with operator new's
// contract: when there is none, the new-handler the program installed is called (it may make
// room or end the program) and the allocation tried again; std::bad_alloc comes only when no
// handler is installed. A program's way of running out of memory is then one, whichever
// allocator runs out.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace vorlund {

// `count` elements of `size` bytes, zeroed when asked.
inline void *systemAllocate(std::size_t count, std::size_t size, bool zeroed = false) {
    for (;;) {
        void *memory = zeroed ? std::calloc(count, size) : std::malloc(count * size);
        if (memory) {
            return memory;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler) {
            throw std::bad_alloc();
        }
        handler();
    }
}

} // namespace vorlund
