// The replacement of the global operator new that AllocationCounter.h reads. In a translation
// unit of its own so that no call site sees the malloc behind it.
#include "bench/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
} // namespace

long benchsupport::allocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

void benchsupport::countAllocation() {
    allocations.fetch_add(1, std::memory_order_relaxed);
}

void *operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept {
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept {
    std::free(memory);
}
