// Starting operations on the worker and holding them until they announce their finish.
#include "platform/foundation/OperationQueue.h"

#include <cassert>

namespace platform {
namespace {

// Set only while start runs on a worker, so currentQueue answers inside start and gives null in
// work a concurrent operation does elsewhere afterwards.
thread_local OperationQueue *startingQueue = nullptr;

} // namespace

OperationQueue::OperationQueue(std::string name) : _worker(std::move(name)) {}

void OperationQueue::Held::release(const Operation *operation) {
    std::shared_ptr<Operation> released;
    KeyValueObservable::ObserverToken token = 0;
    {
        std::lock_guard lock(mutex);
        const auto found = operations.find(operation);
        if (found == operations.end()) {
            return; // released already
        }
        // Moving the shared_ptr out keeps the operation alive past the erase, until removeObserver
        // below returns. Both the observer and the worker may release one operation; the find
        // above makes the second call return early.
        std::tie(released, token) = found->second;
        operations.erase(found);
        if (operations.empty()) {
            // Wakes waitUntilAllOperationsAreFinished, whose predicate rechecks emptiness.
            emptied.notify_all();
        }
    }
    released->removeObserver(token);
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    assert(operation);
    const Operation *key = operation.get();
    {
        std::lock_guard lock(_held->mutex);
        assert(!_held->operations.contains(key));
        // Observed before it starts, so that no finish goes unheard. The observer holds neither
        // the operation nor the queue.
        const auto token = operation->addObserver(
            Operation::isFinishedKey, [held = std::weak_ptr<Held>(_held),
                                       key](const std::string &, KeyValueObservable::Phase) {
                // The operation is alive while it announces.
                if (const auto still = held.lock(); still && key->isFinished()) {
                    // The observer was added without prior, so it hears only the done phase; an
                    // announcement while isFinished() is still false leaves the operation held.
                    still->release(key);
                }
            });
        _held->operations.emplace(key, std::make_pair(operation, token));
    }
    // The lambda's copy of the shared_ptr keeps the operation alive until its task has run, even
    // if the observer releases it mid-start.
    _worker.async([this, operation] {
        startingQueue = this;
        operation->start();
        startingQueue = nullptr;
        // A non-concurrent operation is finished here and is released now; a concurrent one stays
        // held until its own announcement.
        if (operation->isFinished()) {
            _held->release(operation.get());
        }
    });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(_held->mutex);
    return _held->operations.size();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    assert(!_worker.isQueueThread());
    std::unique_lock lock(_held->mutex);
    _held->emptied.wait(lock, [this] { return _held->operations.empty(); });
}

std::shared_ptr<OperationQueue> OperationQueue::currentQueue() {
    // While the destructor's worker runs remaining tasks, weak_from_this has already expired, so
    // this gives null there, as it does for a queue not made with make_shared.
    return startingQueue ? startingQueue->weak_from_this().lock() : nullptr;
}

} // namespace platform
