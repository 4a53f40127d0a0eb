// Operation queues: operations start in order on the queue's own worker, which is their current
// queue while they start; the queue holds each until it announces that it has finished; and
// key-value observers hear the announcements they asked for.
#include "platform/foundation/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using platform::KeyValueObservable;
using platform::Operation;
using platform::OperationQueue;

namespace {

// Finishes in start unless told to leave that to finishNow.
class TestOperation : public Operation {
public:
    explicit TestOperation(bool finishesInStart) : _finishesInStart(finishesInStart) {}

    void start() override {
        startedOn = std::this_thread::get_id();
        startedBy = OperationQueue::currentQueue();
        started = true;
        if (_finishesInStart) {
            finishNow();
        }
    }
    void finishNow() {
        willChangeValueForKey(isFinishedKey);
        _finished = true;
        didChangeValueForKey(isFinishedKey);
    }
    bool isExecuting() const override { return false; }
    bool isFinished() const override { return _finished; }
    void announce(const std::string &key) {
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }

    std::thread::id startedOn;
    std::shared_ptr<OperationQueue> startedBy;
    // Set after the two above, for the thread that waits for it.
    std::atomic<bool> started = false;

private:
    bool _finishesInStart;
    std::atomic<bool> _finished = false;
};

TEST(OperationQueueTest, StartsInOrderOnItsWorkerAndHoldsEachUntilItFinishes) {
    const auto queue = std::make_shared<OperationQueue>("test operations");
    std::vector<std::shared_ptr<TestOperation>> done;
    for (int i = 0; i < 3; ++i) {
        done.push_back(std::make_shared<TestOperation>(true));
    }
    const auto open = std::make_shared<TestOperation>(false);
    std::weak_ptr<TestOperation> openGone = open;
    for (const auto &operation : done) {
        queue->addOperation(operation);
    }
    queue->addOperation(open);
    std::thread([&] {
        // Not the queue's worker.
        EXPECT_EQ(OperationQueue::currentQueue(), nullptr);
    }).join();
    // Only the operation that has not finished is still held.
    while (!open->started) {
        std::this_thread::yield();
    }
    EXPECT_EQ(queue->operationCount(), 1u);
    EXPECT_EQ(open->startedBy, queue);
    EXPECT_NE(open->startedOn, std::this_thread::get_id());
    for (const auto &operation : done) {
        EXPECT_EQ(operation->startedOn, open->startedOn);
        EXPECT_EQ(operation->startedBy, queue);
    }
    std::thread([&] { open->finishNow(); }).join();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->operationCount(), 0u);
    open->startedBy.reset();
    // Let go, and no longer observed by the queue.
    EXPECT_EQ(open.use_count(), 1);
}

TEST(KeyValueObservableTest, ObserversHearTheirKeyAndThePriorAnnouncementOnlyWhenAsked) {
    TestOperation operation(false);
    std::vector<std::string> heard;
    const auto record = [&](const char *who) {
        return [&heard, who](const std::string &key, KeyValueObservable::Phase phase) {
            heard.push_back(std::string(who) + " " + key +
                            (phase == KeyValueObservable::Phase::prior ? " will" : " did"));
        };
    };
    operation.addObserver("a", record("plain"));
    const auto prior = operation.addObserver("a", record("prior"), true);
    operation.addObserver("b", record("other"));
    // An observer that removes itself hears once.
    KeyValueObservable::ObserverToken once = 0;
    once = operation.addObserver("a", [&](const std::string &, KeyValueObservable::Phase) {
        heard.push_back("once");
        operation.removeObserver(once);
    });
    operation.announce("a");
    operation.removeObserver(prior);
    operation.announce("a");
    EXPECT_EQ(heard, (std::vector<std::string>{"prior a will", "plain a did", "prior a did", "once",
                                               "plain a did"}));
}

} // namespace
