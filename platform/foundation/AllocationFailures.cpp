// The C library's allocation functions, replaced for this process by ones that call the C
// library's own (its __libc_ entry points) and note when it gives no memory. Each keeps the C
// library's contract: the same blocks, freed by its free, and the same errors; aligned_alloc
// refuses an alignment that is no power of two, as the C standard and later C libraries do.
#include "platform/foundation/AllocationFailures.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLATFORM_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLATFORM_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace platform {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> allocationFailed{false};

[[maybe_unused]] void *noted(void *block) {
    if (block == nullptr) {
        allocationFailed.store(true, std::memory_order_relaxed);
    }
    return block;
}

[[maybe_unused]] bool powerOfTwo(std::size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

bool allocationHasFailed() {
    return allocationFailed.load(std::memory_order_relaxed);
}

} // namespace platform

#ifndef PLATFORM_SANITIZER_ALLOCATOR

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void *__libc_valloc(std::size_t size);
void *__libc_pvalloc(std::size_t size);
}

extern "C" void *malloc(std::size_t size) noexcept {
    return platform::noted(__libc_malloc(size));
}

extern "C" void *calloc(std::size_t count, std::size_t size) noexcept {
    return platform::noted(__libc_calloc(count, size));
}

extern "C" void *realloc(void *block, std::size_t size) noexcept {
    void *moved = __libc_realloc(block, size);
    // A block made size 0 is freed, and null is all there is to answer.
    return block != nullptr && size == 0 ? moved : platform::noted(moved);
}

extern "C" void *reallocarray(void *block, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return platform::noted(nullptr);
    }
    return realloc(block, bytes);
}

extern "C" void *memalign(std::size_t alignment, std::size_t size) noexcept {
    void *block = __libc_memalign(alignment, size);
    // An alignment no block can have (EINVAL) asks for no memory.
    return block == nullptr && errno != ENOMEM ? block : platform::noted(block);
}

extern "C" int posix_memalign(void **block, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void *) != 0 || !platform::powerOfTwo(alignment / sizeof(void *))) {
        return EINVAL;
    }
    void *made = platform::noted(__libc_memalign(alignment, size));
    if (made == nullptr) {
        return ENOMEM;
    }
    *block = made;
    return 0;
}

extern "C" void *aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    if (!platform::powerOfTwo(alignment)) {
        errno = EINVAL;
        return nullptr;
    }
    return platform::noted(__libc_memalign(alignment, size));
}

extern "C" void *valloc(std::size_t size) noexcept {
    return platform::noted(__libc_valloc(size));
}

extern "C" void *pvalloc(std::size_t size) noexcept {
    return platform::noted(__libc_pvalloc(size));
}

#endif
