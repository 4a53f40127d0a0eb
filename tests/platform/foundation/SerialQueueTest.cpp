#include "platform/foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::SerialQueue;

namespace {

// Four threads add numbered blocks at once: each thread's blocks run in the order it added
// them, never two at a time, and never on the adding thread.
TEST(SerialQueueTest, BlocksFromManyThreadsRunOneAtATimeInTheirOrder) {
    constexpr int threads = 4;
    constexpr int perThread = 200;
    std::vector<std::vector<int>> seen(threads); // written on the queue only
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offQueue{false};
    {
        SerialQueue queue("test.serial");
        std::vector<std::thread> adders;
        for (int thread = 0; thread < threads; ++thread) {
            adders.emplace_back([&, thread] {
                for (int i = 0; i < perThread; ++i) {
                    queue.async([&, thread, i] {
                        overlapped = overlapped || running.fetch_add(1) != 0;
                        offQueue = offQueue || !queue.isQueueThread();
                        seen[thread].push_back(i);
                        running.fetch_sub(1);
                    });
                }
            });
        }
        for (std::thread &adder : adders) {
            adder.join();
        }
    } // the queue runs what is left before it goes
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(offQueue);
    for (int thread = 0; thread < threads; ++thread) {
        ASSERT_EQ(seen[thread].size(), std::size_t{perThread});
        for (int i = 0; i < perThread; ++i) {
            ASSERT_EQ(seen[thread][i], i) << "thread " << thread;
        }
    }
}

TEST(SerialQueueTest, SyncReturnsAfterTheBlocksBeforeItAndItsOwnHaveRun) {
    SerialQueue queue("test.sync");
    std::vector<int> order; // the queue writes, the test reads after sync
    queue.async([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        order.push_back(1);
    });
    queue.sync([&] { order.push_back(2); });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(queue.isQueueThread());
}

} // namespace
