// A benchmark counter of events per iteration: what a running count gained between the
// construction of this object and its destruction, divided by the iterations.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace benchsupport {

class CountPerIteration {
public:
    CountPerIteration(benchmark::State &state, std::string name, long (*count)())
        : _state(state), _name(std::move(name)), _count(count), _start(count()) {}
    ~CountPerIteration() {
        _state.counters[_name] =
            benchmark::Counter(double(_count() - _start), benchmark::Counter::kAvgIterations);
    }
    CountPerIteration(const CountPerIteration &) = delete;
    CountPerIteration &operator=(const CountPerIteration &) = delete;

private:
    benchmark::State &_state;
    std::string _name;
    long (*_count)();
    long _start;
};

} // namespace benchsupport
