// One thread that paces the sample streams of a source on the boot clock: each stream says
// when its next sample is due and delivers it; the worker waits for the earliest and calls it
// without holding its lock, so that a handler may start or stop streams, and a stop never waits
// for a handler that runs (see MotionSource.h).
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::motion {

class SampleWorker {
public:
    static constexpr int slotCount = 4;

    // Sample `index` of a stream: sets its due time (seconds since boot) and answers true, or
    // answers false when the stream has no more samples. A time that is not finite ends the
    // stream too: no clock ever reaches it.
    using DueTime = std::function<bool(int64_t index, double &due)>;
    // Hands over sample `index`, due at `due`.
    using Deliver = std::function<void(int64_t index, double due)>;
    // Told, on the worker's thread and without its lock, that a stream has handed over its last
    // sample (never for a stream that was stopped or replaced first).
    using Finished = std::function<void()>;

    // Starts the thread; the program ends when the system refuses it (ThreadStart.h).
    SampleWorker();
    // Stops every stream and joins the thread.
    ~SampleWorker();
    SampleWorker(const SampleWorker &) = delete;
    SampleWorker &operator=(const SampleWorker &) = delete;

    // Replaces whatever runs in the slot; the stream starts again at index 0.
    void start(int slot, DueTime dueTime, Deliver deliver, Finished finished = {});
    void stop(int slot);

    // The longest single wait: a sample due far ahead (a recording whose times jump) is waited
    // for in pieces of this length, so that no wait overflows the clock's range.
    static constexpr std::chrono::seconds longestWait{1};
    // How long to wait for a sample due at `due` when the boot clock reads `now`: zero when it
    // is due, else the time until then, at most longestWait. Both must be finite.
    static std::chrono::nanoseconds waitBefore(double due, double now);

private:
    struct Stream {
        DueTime dueTime;
        Deliver deliver;
        Finished finished;
    };
    struct Slot {
        // Shared, so that the thread takes a stream for a call without copying its functions.
        std::shared_ptr<const Stream> stream;
        int64_t next = 0;
    };

    void run();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::array<Slot, slotCount> _slots;
    bool _quit = false;
    std::thread _thread;
};

// Seconds since the system booted, suspend included.
double bootClockSeconds();

} // namespace platform::motion
