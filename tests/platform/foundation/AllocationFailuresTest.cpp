// Every way of asking the allocator, or the kernel for a mapping, for memory that finds none is
// noted for the thread that asked, also when the C library asks itself (strdup) and when operator
// new asks; a call that asks for no memory, or that is refused for its arguments alone, is not. A
// failure is just found while the thread has not gone on past it. Each case runs in a child
// process of its own with its address space limited, so that a large request finds no memory.
#include "platform/foundation/AllocationFailures.h"

#include "tests/support/AddressSpaceRoom.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>

namespace {

using testsupport::megabyte;

// More than the room left.
constexpr std::size_t tooMuch = 1024 * megabyte;

// So many elements that no count of bytes holds them (volatile: the compiler sees no product).
volatile std::size_t tooMany = SIZE_MAX / 2;

// An alignment that no block can have (volatile: the compiler sees no constant to refuse).
volatile std::size_t notAPowerOfTwo = 24;

// Keeps a block from being left out as unused.
void *volatile kept = nullptr;

// A mapping of that many bytes, readable and writable.
void *mapped(std::size_t bytes, int flags, int file, void *where = nullptr) {
    return mmap(where, bytes, PROT_READ | PROT_WRITE, flags, file, 0);
}

// Where nothing is mapped: far above the program's heap, far below its libraries and stacks.
void *const unmappedPlace = reinterpret_cast<void *>(std::uintptr_t{1} << 40);

// What code that handled a refusal does next: it goes on, asking for memory as it works.
void goOn() {
    std::string words;
    for (int word = 0; word < 100; ++word) {
        words = words + " word " + std::to_string(word);
    }
    kept = strdup(words.c_str());
}

TEST(AllocationFailuresTest, AnAllocationThatFindsNoMemoryIsJustFoundByItsThreadAlone) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes replace the allocation functions themselves";
    }
    const struct {
        const char *what;
        void (*ask)();
        bool justFound;
    } cases[] = {
        {"nothing asked", [] {}, false},
        {"malloc within the room", [] { kept = std::malloc(megabyte); }, false},
        {"malloc", [] { kept = std::malloc(tooMuch); }, true},
        {"calloc", [] { kept = std::calloc(tooMuch / 8, 8); }, true},
        // Refused for its size alone: no memory was asked for.
        {"calloc of more than there are bytes", [] { kept = std::calloc(tooMany, 4); }, false},
        {"realloc", [] { kept = std::realloc(std::malloc(16), tooMuch); }, true},
        // The block is freed: nothing was asked for.
        {"realloc to nothing", [] { kept = std::realloc(std::malloc(16), 0); }, false},
        {"reallocarray", [] { kept = reallocarray(nullptr, tooMuch / 8, 8); }, true},
        {"reallocarray of more than there are bytes",
         [] { kept = reallocarray(nullptr, tooMany, 4); }, false},
        {"memalign", [] { kept = memalign(64, tooMuch); }, true},
        {"posix_memalign",
         [] {
             void *block = nullptr;
             EXPECT_EQ(posix_memalign(&block, 64, tooMuch), ENOMEM);
         },
         true},
        {"posix_memalign with no alignment a block can have",
         [] {
             void *block = nullptr;
             EXPECT_EQ(posix_memalign(&block, notAPowerOfTwo, 16), EINVAL);
         },
         false},
        {"aligned_alloc", [] { kept = aligned_alloc(64, tooMuch); }, true},
        {"aligned_alloc with no alignment a block can have",
         [] { kept = aligned_alloc(notAPowerOfTwo, 48); }, false},
        {"valloc", [] { kept = valloc(tooMuch); }, true},
        {"pvalloc", [] { kept = pvalloc(tooMuch); }, true},
        {"operator new", [] { kept = new (std::nothrow) char[tooMuch]; }, true},
        // A code generator maps the memory for its code itself.
        {"mmap", [] { kept = mapped(tooMuch, MAP_PRIVATE | MAP_ANONYMOUS, -1); }, true},
        {"mmap within the room", [] { kept = mapped(megabyte, MAP_PRIVATE | MAP_ANONYMOUS, -1); },
         false},
        {"mmap of a file that is not open", [] { kept = mapped(megabyte, MAP_PRIVATE, -1); },
         false},
        // Refused in a way the caller falls back from: what it falls back to tells.
        {"mmap of huge pages",
         [] { kept = mapped(tooMuch, MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB, -1); }, false},
        {"mmap at a fixed address",
         [] {
             kept = mapped(tooMuch, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1,
                           unmappedPlace);
         },
         false},
        {"mmap near an address",
         [] { kept = mapped(tooMuch, MAP_PRIVATE | MAP_ANONYMOUS, -1, unmappedPlace); }, false},
        // The C library's own functions allocate through the same functions.
        {"strdup",
         [] {
             const std::string text(40 * megabyte, 'x');
             kept = strdup(text.c_str());
         },
         true},
        // A library formats what failed before it aborts.
        {"malloc, then a line of what failed",
         [] {
             kept = std::malloc(tooMuch);
             kept = strdup(("no memory for " + std::to_string(tooMuch) + " bytes").c_str());
         },
         true},
        {"malloc, handled: the thread went on",
         [] {
             kept = std::malloc(tooMuch);
             goOn();
         },
         false},
        {"malloc on another thread",
         [] { std::thread([] { kept = std::malloc(tooMuch); }).join(); }, false},
        {"malloc a while ago",
         [] {
             kept = std::malloc(tooMuch);
             // A wait for the time itself, with nothing asked meanwhile.
             std::this_thread::sleep_for(platform::sinceAFailure);
         },
         false},
    };
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                testsupport::leaveAddressSpaceRoom(64 * megabyte);
                c.ask();
                std::_Exit(platform::thisThreadJustFoundNoMemory() ? 1 : 0);
            },
            testing::ExitedWithCode(c.justFound ? 1 : 0), "")
            << c.what;
    }
}

// The allocators Debian installs, as a user preloads them, each in the C library's place.
const std::string allocatorFolder = "/usr/lib/" ALLOCATOR_LIBRARY_ARCHITECTURE "/";

// Each allocation function's block is the allocator's that frees it, also under an allocator
// preloaded in the C library's place, which may lack one of the C library's functions
// (jemalloc has no pvalloc): its free would crash on a block of the C library's heap. Each
// allocator's run is a new process that the dynamic linker starts with it.
TEST(AllocationFailuresTest, EveryBlockIsFreedByTheAllocatorThatGaveIt) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes replace the allocation functions themselves";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *what;
        void *(*allocate)();
    } functions[] = {
        {"malloc", [] { return std::malloc(100); }},
        {"calloc", [] { return std::calloc(10, 10); }},
        {"realloc", [] { return std::realloc(std::malloc(10), 100); }},
        {"reallocarray", [] { return reallocarray(nullptr, 10, 10); }},
        {"memalign", [] { return memalign(64, 100); }},
        {"posix_memalign",
         [] {
             void *block = nullptr;
             return posix_memalign(&block, 64, 100) == 0 ? block : nullptr;
         }},
        {"aligned_alloc", [] { return aligned_alloc(64, 128); }},
        {"valloc", [] { return valloc(100); }},
        {"pvalloc", [] { return pvalloc(100); }},
    };
    for (const char *allocator : {"", "libjemalloc.so.2", "libtcmalloc_minimal.so.4"}) {
        const std::string library = *allocator ? allocatorFolder + allocator : "";
        if (!library.empty() && !std::filesystem::exists(library)) {
            GTEST_SKIP() << "NOT RUN: no " << library
                         << " (Debian's libjemalloc2, libtcmalloc-minimal4)";
        }
        const testsupport::ScopedEnvironment preloaded{
            {"LD_PRELOAD", library.empty() ? nullptr : library.c_str()}};
        for (const auto &function : functions) {
            EXPECT_EXIT(
                {
                    for (int round = 0; round < 100; ++round) {
                        void *block = function.allocate();
                        if (block == nullptr || malloc_usable_size(block) < 100) {
                            std::_Exit(2);
                        }
                        std::free(block);
                    }
                    std::_Exit(0);
                },
                testing::ExitedWithCode(0), "")
                << function.what << (*allocator ? " under " : "") << allocator;
        }
    }
}

} // namespace
