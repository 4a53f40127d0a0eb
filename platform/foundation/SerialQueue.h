// A queue of blocks that run one at a time, in the order they were added, on a worker thread of
// the queue's own: work the calling code keeps off the main thread but in sequence (writing
// files, talking to a device). Any thread may add blocks, at once or after a delay.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class SerialQueue {
public:
    using Block = std::function<void()>;

    // label names the worker thread (cut to what the system allows), for debuggers and logs.
    // A worker the system refuses ends the program (ThreadStart.h).
    explicit SerialQueue(std::string label);
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;
    // Runs the blocks still queued, then ends the worker; delayed blocks not due yet are dropped.
    ~SerialQueue();

    const std::string &label() const { return _label; }
    // The block runs after every block added before it.
    void async(Block block);
    // The block is added once delay has passed (on the steady clock), behind the blocks added
    // by then; blocks added later may run before it.
    void asyncAfter(std::chrono::steady_clock::duration delay, Block block);
    // Runs the block on the queue, after those added before it, and returns once it has run.
    // Must not be called from the queue's own blocks, which would wait for themselves.
    void sync(const Block &block);
    bool isQueueThread() const { return std::this_thread::get_id() == _worker.get_id(); }

private:
    void work();

    std::string _label;
    std::mutex _mutex;
    std::condition_variable _added;
    std::deque<Block> _blocks;
    // Blocks waiting for their time, by due time and then in the order they were given.
    std::multimap<std::chrono::steady_clock::time_point, Block> _delayed;
    bool _ending = false;
    std::thread _worker;
};

} // namespace platform
