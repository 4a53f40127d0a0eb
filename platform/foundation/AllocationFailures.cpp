// The C library's allocation functions and mmap, replaced for this process by ones that forward
// each call to the definition the process would have called without them (the next one after
// the program's in the dynamic linker's order: an allocator preloaded with LD_PRELOAD, or the C
// library's) and note when it gives no memory. Blocks, mappings, errors and everything else stay
// that allocator's: free, munmap, malloc_usable_size and its own extensions are never replaced,
// as they need not be; each block comes from the allocator that frees it. pvalloc alone is not
// forwarded by its name, which a preloaded allocator may lack (jemalloc has none): the C
// library's would answer from its own heap, and the preloaded free then crashes on the block.
#include "platform/foundation/AllocationFailures.h"

#include "platform/foundation/MonotonicClock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLATFORM_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLATFORM_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace platform {
namespace {

// This thread's last allocation that found no memory (when, on the monotonic clock, in
// nanoseconds), and how many it has made since, counted up to a bound.
constinit thread_local std::int64_t failedAt = 0;
constinit thread_local std::uint32_t allocationsSinceFailure = 0;
constinit thread_local bool failed = false;

[[maybe_unused]] void noteSuccess() {
    if (allocationsSinceFailure <= allocationsAfterAFailure) {
        ++allocationsSinceFailure;
    }
}

[[maybe_unused]] void noteFailure() {
    failed = true;
    failedAt = monotonicNanoseconds();
    allocationsSinceFailure = 0;
}

// A null with ENOMEM found no memory; one with another error (an alignment no block can have)
// asked for none.
[[maybe_unused]] void *noted(void *block) {
    if (block != nullptr) {
        noteSuccess();
    } else if (errno == ENOMEM) {
        noteFailure();
    }
    return block;
}

} // namespace

bool thisThreadJustFoundNoMemory() {
    return failed && allocationsSinceFailure <= allocationsAfterAFailure &&
           monotonicNanoseconds() - failedAt < std::chrono::nanoseconds(sinceAFailure).count();
}

} // namespace platform

#ifndef PLATFORM_SANITIZER_ALLOCATOR

namespace {

using Malloc = void *(*)(std::size_t);
using Calloc = void *(*)(std::size_t, std::size_t);
using Realloc = void *(*)(void *, std::size_t);
using Memalign = void *(*)(std::size_t, std::size_t);
using PosixMemalign = int (*)(void **, std::size_t, std::size_t);
using Mmap = void *(*)(void *, std::size_t, int, int, int, off_t);

// The definitions the program's own stand in front of.
struct NextAllocator {
    std::atomic<Malloc> malloc{nullptr};
    std::atomic<Calloc> calloc{nullptr};
    std::atomic<Realloc> realloc{nullptr};
    std::atomic<Memalign> memalign{nullptr};
    std::atomic<PosixMemalign> posixMemalign{nullptr};
    std::atomic<Memalign> alignedAlloc{nullptr};
    std::atomic<Malloc> valloc{nullptr};
    std::atomic<Mmap> mmap{nullptr};
    std::atomic<Mmap> mmap64{nullptr};
};
constinit NextAllocator next;

template <typename Function> void find(std::atomic<Function> &function, const char *name) {
    function.store(reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name)), std::memory_order_release);
}

// Whether this thread is finding them. dlsym allocates nothing when it finds what it looks for
// (the C library defines every one of them), but a C library before 2.34 asks calloc for the
// state of dlerror, and takes a null for an answer.
constinit thread_local bool finding = false;

// Whether the next definitions are known, found now on the first allocation (before main).
bool found() {
    if (next.malloc.load(std::memory_order_acquire) != nullptr) {
        return true;
    }
    if (finding) {
        return false;
    }
    finding = true;
    find(next.calloc, "calloc");
    find(next.realloc, "realloc");
    find(next.memalign, "memalign");
    find(next.posixMemalign, "posix_memalign");
    find(next.alignedAlloc, "aligned_alloc");
    find(next.valloc, "valloc");
    find(next.mmap, "mmap");
    find(next.mmap64, "mmap64");
    find(next.malloc, "malloc");
    finding = false;
    return true;
}

// What a request that asks for no memory gets: no block, and ENOMEM, as the C library answers
// it. Nothing is noted.
void *refused() {
    errno = ENOMEM;
    return nullptr;
}

// The next definition's block, noted; while the definitions are being found, refused.
template <typename Function, typename... Arguments>
void *notedBlock(std::atomic<Function> NextAllocator::*function, Arguments... arguments) {
    if (!found()) {
        return refused();
    }
    return platform::noted((next.*function).load(std::memory_order_relaxed)(arguments...));
}

bool overflows(std::size_t count, std::size_t size) {
    std::size_t bytes = 0;
    return __builtin_mul_overflow(count, size, &bytes);
}

} // namespace

extern "C" void *malloc(std::size_t size) noexcept {
    return notedBlock(&NextAllocator::malloc, size);
}

// A count of bytes past any size is refused as too large, not for want of memory.
extern "C" void *calloc(std::size_t count, std::size_t size) noexcept {
    return overflows(count, size) ? refused() : notedBlock(&NextAllocator::calloc, count, size);
}

extern "C" void *realloc(void *block, std::size_t size) noexcept {
    if (block != nullptr && size == 0) {
        // The block is freed, and null is all there is to answer.
        return found() ? next.realloc.load(std::memory_order_relaxed)(block, size) : refused();
    }
    return notedBlock(&NextAllocator::realloc, block, size);
}

extern "C" void *reallocarray(void *block, std::size_t count, std::size_t size) noexcept {
    return overflows(count, size) ? refused() : realloc(block, count * size);
}

extern "C" void *memalign(std::size_t alignment, std::size_t size) noexcept {
    return notedBlock(&NextAllocator::memalign, alignment, size);
}

extern "C" int posix_memalign(void **block, std::size_t alignment, std::size_t size) noexcept {
    if (!found()) {
        return ENOMEM;
    }
    const int error = next.posixMemalign.load(std::memory_order_relaxed)(block, alignment, size);
    if (error == 0) {
        platform::noteSuccess();
    } else if (error == ENOMEM) {
        platform::noteFailure();
    }
    return error;
}

extern "C" void *aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return notedBlock(&NextAllocator::alignedAlloc, alignment, size);
}

extern "C" void *valloc(std::size_t size) noexcept {
    return notedBlock(&NextAllocator::valloc, size);
}

// Whole pages, as the C library gives them: memalign of the allocator next in line, which every
// allocator has.
extern "C" void *pvalloc(std::size_t size) noexcept {
    const auto page = static_cast<std::size_t>(::getpagesize());
    std::size_t pages = 0;
    if (__builtin_add_overflow(size, page - 1, &pages)) {
        return refused();
    }
    return notedBlock(&NextAllocator::memalign, page, pages & ~(page - 1));
}

// A code generator maps the memory for its code itself, and aborts when the mapping finds no
// memory (the renderer's shader compiler under a limit of the address space). A mapping refused
// for its arguments (EINVAL, EBADF, EACCES...) asked for no memory.
namespace {

// Whether a mapping the kernel refused with ENOMEM says that the memory is gone, rather than
// that it cannot be had in the way asked for, which its caller has a way round. Huge pages are
// refused wherever none are reserved (most machines), and their callers map ordinary pages
// instead. A fixed address (MAP_FIXED, MAP_FIXED_NOREPLACE) or a hint is a place chosen, to grow
// a region in place or to keep code near code (LLVM asks near its last block, and asks again
// anywhere when refused). Leaving them out loses nothing: where the memory is really gone, the
// caller's fallback, an ordinary mapping, is refused too, and noted.
//
// A reservation (PROT_NONE, or MAP_NORESERVE) is noted like any other mapping: it asks for the
// address space that a limit of it (`prlimit --as`) counts, and the kernel refuses it only when
// that cannot take so many bytes anywhere, which is what a refused ordinary mapping of that size
// says. A caller that then asks for less has handled the refusal and goes on, as after a malloc
// too large for memory, and the failure is no longer "just" found (AllocationFailures.h).
bool refusalMeansNoMemory(void *address, int flags) {
    constexpr unsigned placed = MAP_FIXED | MAP_FIXED_NOREPLACE;
    // MAP_HUGETLB, or a size of huge page in the flags' top bits.
    constexpr unsigned hugePages = MAP_HUGETLB | unsigned{MAP_HUGE_MASK} << MAP_HUGE_SHIFT;
    return address == nullptr && (static_cast<unsigned>(flags) & (placed | hugePages)) == 0;
}

void *notedMapping(std::atomic<Mmap> NextAllocator::*function, void *address, std::size_t length,
                   int protection, int flags, int file, off_t offset) {
    if (!found()) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    void *const mapping =
        (next.*function)
            .load(std::memory_order_relaxed)(address, length, protection, flags, file, offset);
    if (mapping != MAP_FAILED) {
        platform::noted(mapping);
    } else if (refusalMeansNoMemory(address, flags)) {
        platform::noted(nullptr);
    }
    return mapping;
}

} // namespace

extern "C" void *mmap(void *address, std::size_t length, int protection, int flags, int file,
                      off_t offset) noexcept {
    return notedMapping(&NextAllocator::mmap, address, length, protection, flags, file, offset);
}

extern "C" void *mmap64(void *address, std::size_t length, int protection, int flags, int file,
                        off_t offset) noexcept {
    return notedMapping(&NextAllocator::mmap64, address, length, protection, flags, file, offset);
}

#endif
