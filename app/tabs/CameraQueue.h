// The serial queue on which the camera backgrounds of all tabs start and stop, so that a start
// and a stop never overlap: one for the process, labelled "MCameraEnableQueue", made by the
// first start that is scheduled and kept until the process ends. Starts wait the start delay
// (0.6 s) on it before they run.
//
// Tests make queues of their own, to begin with none made, or shorten the delay to run many
// starts.
#pragma once

#include "platform/foundation/SerialQueue.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

class CameraQueue {
public:
    static constexpr std::chrono::milliseconds defaultStartDelay{600};

    explicit CameraQueue(std::chrono::steady_clock::duration startDelay = defaultStartDelay)
        : _startDelay(startDelay) {}
    CameraQueue(const CameraQueue &) = delete;
    CameraQueue &operator=(const CameraQueue &) = delete;

    // The process's queue; never destroyed, since a start may still wait on it at exit.
    static CameraQueue &process();

    // The queue, or null while no start was scheduled. Any thread.
    platform::SerialQueue *existing() const;
    // The queue, made on first use. Any thread.
    platform::SerialQueue &queue();
    std::chrono::steady_clock::duration startDelay() const { return _startDelay.load(); }
    void setStartDelay(std::chrono::steady_clock::duration delay) { _startDelay.store(delay); }

private:
    std::atomic<std::chrono::steady_clock::duration> _startDelay;
    mutable std::mutex _mutex;
    std::unique_ptr<platform::SerialQueue> _queue;
};
