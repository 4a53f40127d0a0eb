// A queue of blocks run one after the other on a worker thread of its own, in the order they
// were added. Blocks still queued when the queue goes run first; the worker is joined then.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class SerialQueue {
public:
    using Block = std::function<void()>;

    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    // From any thread.
    void async(Block block);
    // Runs the block on the queue and returns when it has run, passing on what it throws; on the
    // queue's own thread it runs at once, so that a block may ask its own queue without waiting
    // for itself. A block given to async must not throw.
    void sync(const Block &block);
    bool isQueueThread() const { return std::this_thread::get_id() == _thread.get_id(); }

private:
    void run();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Block> _blocks;
    bool _quit = false;
    std::thread _thread;
};

} // namespace platform
