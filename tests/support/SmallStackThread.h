// Runs a piece of a test on a thread with a small stack, so that code which nests one call per
// level of a deep tree overflows (and the test dies) at a depth that builds quickly, while code
// that keeps its own stack passes.
#pragma once

#include <gtest/gtest.h>

#include <pthread.h>

#include <exception>
#include <functional>

namespace testsupport {

// Far more than a loop over a tree needs (also under the sanitizers), far less than one frame
// per level of a tree a thousand deep.
inline constexpr size_t smallStackBytes = 96 * 1024;

// Runs the action on a thread with a stack of the given size and waits for it; an exception
// it throws is rethrown here.
inline void runOnSmallStack(const std::function<void()> &action,
                            size_t stackBytes = smallStackBytes) {
    struct Run {
        const std::function<void()> &action;
        std::exception_ptr error;
    } run{action, nullptr};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void *argument) -> void * {
            auto &state = *static_cast<Run *>(argument);
            try {
                state.action();
            } catch (...) {
                state.error = std::current_exception();
            }
            return nullptr;
        },
        &run);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    if (run.error) {
        std::rethrow_exception(run.error);
    }
}

} // namespace testsupport
