// The flags and error of an operation that finishes later, announced as they change.
#include "app/shell/SLOperation.h"

std::shared_ptr<const platform::Error> SLOperation::error() const {
    std::lock_guard lock(_mutex);
    return _error;
}

std::shared_ptr<platform::OperationQueue> SLOperation::currentQueue() const {
    std::lock_guard lock(_mutex);
    return _currentQueue.lock();
}

void SLOperation::start() {
    {
        std::lock_guard lock(_mutex);
        _currentQueue = platform::OperationQueue::currentQueue();
    }
    willChangeValueForKey(isExecutingKey);
    _executing = true;
    didChangeValueForKey(isExecutingKey);
}

void SLOperation::finish(std::shared_ptr<const platform::Error> error) {
    // Testing "not yet finished" and claiming the finish are one step: two threads finishing at
    // once would otherwise both announce, and the later error would win.
    if (_finishing.test_and_set()) {
        return;
    }
    willChangeValueForKey(errorKey);
    willChangeValueForKey(isExecutingKey);
    willChangeValueForKey(isFinishedKey);
    {
        std::lock_guard lock(_mutex);
        _error = std::move(error);
    }
    _executing = false;
    _finished = true;
    didChangeValueForKey(errorKey);
    didChangeValueForKey(isExecutingKey);
    didChangeValueForKey(isFinishedKey);
}
