// GPBL's one instance, also when several threads ask for it first at once.
#include "app/gpsdistance/GPBL.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

TEST(GPBLTest, EveryThreadGetsTheSameInstance) {
    std::array<GPBL *, 4> seen{};
    std::array<std::thread, 4> threads;
    for (std::size_t index = 0; index < threads.size(); ++index) {
        threads[index] = std::thread([&seen, index] { seen[index] = &GPBL::sharedInstance(); });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (GPBL *instance : seen) {
        EXPECT_EQ(instance, &GPBL::sharedInstance());
    }
}
