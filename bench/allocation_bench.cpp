// The programs' malloc, which forwards to the allocator's and notes a request that finds no memory
// (platform/foundation/AllocationFailures.h), against its peer, the C library's own malloc
// called directly: what the forwarding and the noting cost each allocation, at sizes the programs
// ask for most (small nodes and strings) and at a page.
#include "platform/foundation/AllocationFailures.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>

extern "C" void *__libc_malloc(std::size_t size);

namespace {

void BM_ProgramsMalloc(benchmark::State &state) {
    const auto size = std::size_t(state.range(0));
    for (auto _ : state) {
        void *block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    // Nothing found no memory here.
    if (platform::thisThreadJustFoundNoMemory()) {
        state.SkipWithError("an allocation failed");
    }
}
BENCHMARK(BM_ProgramsMalloc)->Arg(16)->Arg(256)->Arg(4096);

void BM_CLibrarysMalloc(benchmark::State &state) {
    const auto size = std::size_t(state.range(0));
    for (auto _ : state) {
        void *block = __libc_malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_CLibrarysMalloc)->Arg(16)->Arg(256)->Arg(4096);

} // namespace
