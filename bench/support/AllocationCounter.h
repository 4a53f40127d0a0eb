// Counts the program's heap allocations, for benchmarks that promise to allocate nothing: link
// AllocationCounter.cpp (which replaces the global operator new) and read the count around the
// measured loop.
#pragma once

#include "bench/support/CountPerIteration.h"

namespace benchsupport {

// The number of operator new calls so far, on any thread.
long allocationCount();

// Counts an allocation made by other means (a library's own allocator hook) alike.
void countAllocation();

// Sets the benchmark's "allocations" counter to the allocations per iteration made between its
// construction and its destruction.
class AllocationCount : public CountPerIteration {
public:
    explicit AllocationCount(benchmark::State &state)
        : CountPerIteration(state, "allocations", allocationCount) {}
};

} // namespace benchsupport
