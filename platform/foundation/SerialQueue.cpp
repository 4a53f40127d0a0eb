// The worker of a serial queue.
#include "platform/foundation/SerialQueue.h"

#include <cassert>
#include <future>

namespace platform {

SerialQueue::SerialQueue() : _thread([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    assert(!isQueueThread());
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _changed.notify_all();
    _thread.join();
}

void SerialQueue::async(Block block) {
    assert(block);
    {
        std::lock_guard lock(_mutex);
        _blocks.push_back(std::move(block));
    }
    _changed.notify_all();
}

void SerialQueue::sync(const Block &block) {
    if (isQueueThread()) {
        block();
        return;
    }
    std::promise<void> done;
    async([&] {
        try {
            block();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

void SerialQueue::run() {
    std::unique_lock lock(_mutex);
    while (true) {
        _changed.wait(lock, [this] { return _quit || !_blocks.empty(); });
        if (_blocks.empty()) {
            return; // quit, with nothing left to run
        }
        Block block = std::move(_blocks.front());
        _blocks.pop_front();
        lock.unlock();
        block();
        lock.lock();
    }
}

} // namespace platform
