// Operations that finish later: the announcements of start and finish in their order, a second
// finish that changes nothing, eight threads finishing at once, and the queue that started one.
#include "app/shell/SLOperation.h"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using platform::Error;
using platform::KeyValueObservable;

namespace {

class SLOperationTest : public ::testing::Test {
protected:
    // Every announcement of the three keys, with what the getters read at the time (from the
    // announcing thread).
    void SetUp() override {
        for (const char *key : {"error", "isExecuting", "isFinished"}) {
            // The last argument asks for prior-phase calls too; these are the "will" lines in the
            // expected lists.
            operation->addObserver(
                key,
                [this](const std::string &key, KeyValueObservable::Phase phase) {
                    // The error is read before the lock is taken; the observer runs on whichever
                    // thread announces, which is one of eight in the race test, so heard is
                    // guarded.
                    const auto error = operation->error();
                    std::lock_guard lock(mutex);
                    heard.push_back(key +
                                    (phase == KeyValueObservable::Phase::prior ? " will" : " did") +
                                    " executing=" + std::to_string(operation->isExecuting()) +
                                    " finished=" + std::to_string(operation->isFinished()) +
                                    " error=" + (error ? error->description : "none"));
                },
                true);
        }
    }
    // Returns the record and empties it, so each check sees only the announcements made since the
    // last take.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(heard, {});
    }

    std::shared_ptr<SLOperation> operation = std::make_shared<SLOperation>();
    std::mutex mutex;
    std::vector<std::string> heard;
};

// What one finish with the error "first" announces after a start.
const std::vector<std::string> finishedWithFirst = {
    "error will executing=1 finished=0 error=none",
    "isExecuting will executing=1 finished=0 error=none",
    "isFinished will executing=1 finished=0 error=none",
    "error did executing=0 finished=1 error=first",
    "isExecuting did executing=0 finished=1 error=first",
    "isFinished did executing=0 finished=1 error=first",
};

TEST_F(SLOperationTest, StartAndFinishAnnounceTheirChangesAndASecondFinishChangesNothing) {
    EXPECT_TRUE(operation->isConcurrent());
    EXPECT_FALSE(operation->isExecuting() || operation->isFinished());
    // Start announces only isExecuting: "will" still reads executing=0, "did" reads executing=1.
    operation->start();
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "isExecuting will executing=0 finished=0 error=none",
                          "isExecuting did executing=1 finished=0 error=none",
                      }));
    const auto first = std::make_shared<Error>(Error{"first", {}});
    // Finish announces all three "will" calls on the old state before any "did" call on the new
    // state.
    operation->finish(first);
    EXPECT_EQ(take(), finishedWithFirst);
    // Later finishes, whether with an error or with nullptr, announce nothing and do not replace
    // the first error.
    operation->finish(std::make_shared<Error>(Error{"second", {}}));
    operation->finish(nullptr);
    EXPECT_EQ(take(), std::vector<std::string>{});
    EXPECT_EQ(operation->error(), first);
    // Started outside any queue.
    EXPECT_EQ(operation->currentQueue(), nullptr);
}

TEST_F(SLOperationTest, EightThreadsFinishingAtOnceGiveOneSetOfAnnouncements) {
    operation->start();
    // Discards the start's two lines so that only the finishes are compared.
    take();
    constexpr int threads = 8;
    std::vector<std::shared_ptr<const Error>> errors;
    for (int i = 0; i < threads; ++i) {
        errors.push_back(
            std::make_shared<Error>(Error{i == 0 ? "first" : "error " + std::to_string(i), {}}));
    }
    // The latch releases all eight threads together, so their finish calls overlap.
    std::latch ready(threads);
    std::vector<std::thread> finishing;
    for (int i = 0; i < threads; ++i) {
        finishing.emplace_back([&, i] {
            ready.arrive_and_wait();
            operation->finish(errors[static_cast<std::size_t>(i)]);
        });
    }
    for (std::thread &thread : finishing) {
        thread.join();
    }
    const auto error = operation->error();
    ASSERT_TRUE(error);
    // One set, all about the one error that won.
    auto expected = finishedWithFirst;
    // Only the "did" lines end with "error=first"; their last five characters become the winner's
    // description, e.g. "error=error 3".
    for (std::string &line : expected) {
        if (line.ends_with("error=first")) {
            line.replace(line.size() - 5, 5, error->description);
        }
    }
    // Exactly six lines, a single will/did set, and not one set for each thread.
    EXPECT_EQ(take(), expected);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
}

TEST_F(SLOperationTest, TheQueueThatStartsItIsHeldWeaklyAndLetsGoWhenItFinishes) {
    auto queue = std::make_shared<platform::OperationQueue>("test operations");
    queue->addOperation(operation);
    // The queue starts the operation on its own thread, so this waits until it reports executing.
    while (!operation->isExecuting()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(operation->currentQueue(), queue);
    EXPECT_EQ(queue->operationCount(), 1u);
    // Finished from elsewhere, as the work of a concurrent operation ends.
    std::thread([&] { operation->finish(nullptr); }).join();
    // The finish lets the queue drop the operation, and the count falls from 1 to 0.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->operationCount(), 0u);
    // Once the last owner of the queue lets go, currentQueue reads null: the operation does not
    // keep the queue alive.
    queue.reset();
    EXPECT_EQ(operation->currentQueue(), nullptr);
}

} // namespace
