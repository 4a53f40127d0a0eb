// A queue that starts operations one after another on a worker thread of its own, in the order
// they were added, and holds each until it has finished. Queues are shared (std::make_shared),
// so that operations can keep a weak reference to the queue that started them.
#pragma once

#include "platform/foundation/Operation.h"
#include "platform/foundation/SerialQueue.h"

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    // name names the worker thread.
    explicit OperationQueue(std::string name);
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;
    // Starts the operations still waiting, then lets go of all of them, finished or not.
    ~OperationQueue() = default;

    // From any thread.
    void addOperation(std::shared_ptr<Operation> operation);
    // The operations added and not yet finished.
    std::size_t operationCount() const;
    // Not from the queue's own worker, which would wait for itself.
    void waitUntilAllOperationsAreFinished();

    // The queue whose worker runs the caller (while it starts an operation); null elsewhere.
    static std::shared_ptr<OperationQueue> currentQueue();

private:
    // Outlives the queue in the observers the held operations carry.
    struct Held {
        std::mutex mutex;
        std::condition_variable emptied;
        std::map<const Operation *,
                 std::pair<std::shared_ptr<Operation>, KeyValueObservable::ObserverToken>>
            operations;
        void release(const Operation *operation);
    };

    std::shared_ptr<Held> _held = std::make_shared<Held>();
    // Last, so that it ends (running what it still holds) before the rest goes.
    SerialQueue _worker;
};

} // namespace platform
