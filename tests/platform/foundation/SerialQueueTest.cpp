#include "platform/foundation/SerialQueue.h"

#include "tests/support/UnusedUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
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

// A delayed block joins the queue when its time has come: blocks added meanwhile run before it,
// earlier delays before later ones, and it never runs early. A delay still pending when the
// queue goes is dropped.
TEST(SerialQueueTest, ADelayedBlockJoinsTheQueueWhenItsTimeHasCome) {
    using namespace std::chrono;
    std::vector<std::string> order; // the queue writes, the test reads once the queue is gone
    std::vector<steady_clock::duration> waited;
    bool dropped = true;
    std::promise<void> lateRan;
    {
        SerialQueue queue("test.after");
        const auto added = steady_clock::now();
        queue.asyncAfter(milliseconds(60), [&] {
            order.push_back("late");
            waited.push_back(steady_clock::now() - added);
            lateRan.set_value();
        });
        queue.asyncAfter(milliseconds(30), [&] {
            order.push_back("early");
            waited.push_back(steady_clock::now() - added);
        });
        queue.async([&] { order.push_back("now"); });
        queue.asyncAfter(hours(1), [&] { dropped = false; });
        ASSERT_EQ(lateRan.get_future().wait_for(seconds(20)), std::future_status::ready)
            << "the later delay never came";
    }
    EXPECT_EQ(order, (std::vector<std::string>{"now", "early", "late"}));
    ASSERT_EQ(waited.size(), 2u);
    EXPECT_GE(waited[0], milliseconds(30));
    EXPECT_GE(waited[1], milliseconds(60));
    EXPECT_TRUE(dropped);
}

// A queue without its worker would run nothing and hold its callers for ever: one the system
// refuses (`ulimit -u`) ends the program in one line, status 1, never by an abort.
TEST(SerialQueueTest, AWorkerTheSystemRefusesEndsTheProgramInOneLine) {
    if (const auto reason = testsupport::UnusedUser::notRunReason()) {
        GTEST_SKIP() << *reason;
    }
    const testsupport::ProgramEnd end = testsupport::UnusedUser().run([] {
        SerialQueue queue("test.serial");
        queue.sync([] {});
        return 0;
    });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.errors, std::string(program_invocation_short_name) +
                              ": cannot start the thread of the queue test.serial: Resource "
                              "temporarily unavailable\n");
}

} // namespace
