// The pacing thread of the sample sources.
#include "platform/motion/SampleWorker.h"

#include "platform/foundation/ThreadStart.h"

#include <cassert>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

namespace platform::motion {

// CLOCK_BOOTTIME keeps counting through suspend, so due times and sample timestamps stay on one
// clock.
double bootClockSeconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::chrono::nanoseconds SampleWorker::waitBefore(double due, double now) {
    assert(std::isfinite(due) && std::isfinite(now));
    const double seconds = due - now;
    // Zero or negative means due already: due 10.0 with now 10.5 gives no wait.
    if (!(seconds > 0)) {
        return std::chrono::nanoseconds::zero();
    }
    // Compared as seconds, before any conversion: a difference beyond the range of the
    // clock's ticks has no conversion.
    if (seconds >= double(longestWait.count())) {
        return longestWait;
    }
    // Rounded up, so a wait never ends before the due time: 1.2 ns becomes 2 ns.
    return std::chrono::ceil<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

// A source's samples come from nowhere else.
SampleWorker::SampleWorker()
    : _thread(startThreadOrEnd("the sensor readings' thread", [this] { run(); })) {}

// _quit is set under the lock and every waiter is woken, so run() leaves any wait; the join also
// waits for a handler that is running.
SampleWorker::~SampleWorker() {
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _changed.notify_all();
    _thread.join();
}

void SampleWorker::start(int slot, DueTime dueTime, Deliver deliver, Finished finished) {
    assert(slot >= 0 && slot < slotCount);
    auto stream = std::make_shared<const Stream>(
        Stream{std::move(dueTime), std::move(deliver), std::move(finished)});
    {
        std::lock_guard lock(_mutex);
        // The new stream starts at index 0; a delivery of the old stream that is running holds its
        // own shared_ptr to it.
        _slots[slot] = Slot{std::move(stream), 0};
    }
    _changed.notify_all();
}

void SampleWorker::stop(int slot) {
    assert(slot >= 0 && slot < slotCount);
    {
        std::lock_guard lock(_mutex);
        // The slot is cleared without waiting for a delivery that is running.
        _slots[slot] = Slot();
    }
    _changed.notify_all();
}

void SampleWorker::run() {
    std::unique_lock lock(_mutex);
    while (!_quit) {
        int due = -1;
        double dueTime = 0;
        std::shared_ptr<const Stream> finished;
        // Every pass scans all slots for the earliest due time; on a tie the lower slot wins,
        // since only a strictly earlier time replaces it.
        for (int slot = 0; slot < slotCount; ++slot) {
            Slot &entry = _slots[slot];
            double time = 0;
            if (!entry.stream) {
                continue;
            }
            // A due time that is not finite ends the stream just as its end does.
            if (!entry.stream->dueTime(entry.next, time) || !std::isfinite(time)) {
                finished = std::move(entry.stream);
                entry = Slot();
                // Only one ended stream is handled per pass; the scan then starts again.
                break;
            }
            if (due < 0 || time < dueTime) {
                due = slot;
                dueTime = time;
            }
        }
        // Told outside the lock, so that the one told may start or stop streams; the slots are
        // looked at again afterwards.
        if (finished) {
            if (finished->finished) {
                lock.unlock();
                finished->finished();
                lock.lock();
            }
            continue;
        }
        if (due < 0) {
            // Nothing plays: the thread sleeps until a start, a stop or the destructor wakes it.
            _changed.wait(lock);
            continue;
        }
        const std::chrono::nanoseconds wait = waitBefore(dueTime, bootClockSeconds());
        if (wait > std::chrono::nanoseconds::zero()) {
            // The wait may end early on a change; the loop scans again, so a newly started stream
            // that is due earlier goes first.
            _changed.wait_for(lock, wait);
            continue;
        }
        const std::shared_ptr<const Stream> stream = _slots[due].stream;
        // The index is taken and moved on under the lock; the copied shared_ptr keeps deliver
        // alive if the slot is replaced while it runs.
        const int64_t index = _slots[due].next++;
        lock.unlock();
        stream->deliver(index, dueTime);
        lock.lock();
    }
}

} // namespace platform::motion
