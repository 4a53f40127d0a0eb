// SerialQueue: one worker thread draining a locked queue of blocks.
#include "platform/foundation/SerialQueue.h"

#include "platform/foundation/ThreadStart.h"

#include <cassert>
#include <pthread.h>

namespace platform {

// A queue without its worker would hold every caller of sync for ever, and run nothing.
SerialQueue::SerialQueue(std::string label)
    : _label(std::move(label)),
      _worker(startThreadOrEnd("the thread of the queue " + _label, [this] { work(); })) {
    // Linux keeps 15 characters of a thread's name.
    pthread_setname_np(_worker.native_handle(), _label.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ending = true;
    }
    _added.notify_one();
    _worker.join();
}

void SerialQueue::async(Block block) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _blocks.push_back(std::move(block));
    }
    _added.notify_one();
}

void SerialQueue::asyncAfter(std::chrono::steady_clock::duration delay, Block block) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _delayed.emplace(std::chrono::steady_clock::now() + delay, std::move(block));
    }
    _added.notify_one();
}

void SerialQueue::sync(const Block &block) {
    assert(!isQueueThread() && "a serial queue cannot wait for itself");
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    async([&] {
        block();
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneCondition.notify_one();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneCondition.wait(lock, [&] { return done; });
}

void SerialQueue::work() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        while (!_delayed.empty() && _delayed.begin()->first <= now) {
            _blocks.push_back(std::move(_delayed.begin()->second));
            _delayed.erase(_delayed.begin());
        }
        if (_blocks.empty()) {
            if (_ending) {
                return; // nothing left to run; what is still delayed is dropped
            }
            if (_delayed.empty()) {
                _added.wait(lock);
            } else {
                _added.wait_until(lock, _delayed.begin()->first);
            }
            continue;
        }
        Block block = std::move(_blocks.front());
        _blocks.pop_front();
        lock.unlock();
        block();
        lock.lock();
    }
}

} // namespace platform
