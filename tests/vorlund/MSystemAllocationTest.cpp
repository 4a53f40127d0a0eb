// The framework's containers take memory as operator new does: where there is none, the
// program's new-handler is asked, again and again until it makes room, ends the program or
// gives up, and only then comes std::bad_alloc.
#include "vorlund/MSystemAllocation.h"

#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

int handlerCalls = 0;

// Gives up on its third call, as a handler that cannot make room does.
void handlerThatGivesUp() {
    if (++handlerCalls == 3) {
        std::set_new_handler(nullptr);
    }
}

TEST(MSystemAllocationTest, WhereThereIsNoMemoryTheNewHandlerIsAskedFirst) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' allocators end the program on a request this size";
    }
    // 2^62 bytes, a quarter of the whole 64-bit address space, which no system has to give.
    constexpr std::size_t count = std::size_t(1) << 31;
    for (const bool zeroed : {false, true}) {
        handlerCalls = 0;
        const std::new_handler before = std::set_new_handler(&handlerThatGivesUp);
        EXPECT_THROW(vorlund::systemAllocate(count, count, zeroed), std::bad_alloc) << zeroed;
        EXPECT_EQ(handlerCalls, 3) << zeroed;
        std::set_new_handler(before);
    }
}

} // namespace
