// The base of operations whose work goes on after they start (on another thread, behind a
// callback): start only marks the operation executing, and the subclass ends its work with
// finish, which marks it finished with the error, if any. Both flags are announced to
// key-value observers, so that the queue that started the operation lets go of it.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"

#include <atomic>
#include <memory>
#include <mutex>

class SLOperation : public platform::Operation {
public:
    static constexpr const char *errorKey = "error";

    bool isConcurrent() const override { return true; }
    // Atomic: any thread may ask.
    bool isExecuting() const override { return _executing; }
    bool isFinished() const override { return _finished; }
    std::shared_ptr<const platform::Error> error() const;
    // The queue that started the operation, while it lives.
    std::shared_ptr<platform::OperationQueue> currentQueue() const;

    void start() override;
    // The first call, from whatever thread, announces "error", "isExecuting" and "isFinished"
    // as about to change, sets them and announces them as changed; any later call, also one
    // racing the first on another thread, changes and announces nothing.
    void finish(std::shared_ptr<const platform::Error> error);

private:
    std::atomic<bool> _executing = false;
    std::atomic<bool> _finished = false;
    // Claimed by the one call of finish that goes ahead.
    std::atomic_flag _finishing;
    mutable std::mutex _mutex;
    std::shared_ptr<const platform::Error> _error;
    std::weak_ptr<platform::OperationQueue> _currentQueue;
};
