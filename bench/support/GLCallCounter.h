// Counts the OpenGL ES calls a benchmark makes: link GLCallCounter.cpp, whose wrappers take the
// place of the GL library's entry points that the renderer and the compositor call per frame
// (each counts, then forwards to the library's own). Calls through extension pointers (the
// framebuffer-object functions) are not among them.
#pragma once

#include "bench/support/CountPerIteration.h"

namespace benchsupport {

long glCallCount();

// Sets the benchmark's "gl_calls" counter to the counted calls per iteration made between its
// construction and its destruction.
class GLCallCount : public CountPerIteration {
public:
    explicit GLCallCount(benchmark::State &state)
        : CountPerIteration(state, "gl_calls", glCallCount) {}
};

} // namespace benchsupport
