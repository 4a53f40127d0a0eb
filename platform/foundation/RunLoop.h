// The one main run loop: it pumps SDL's events to their handlers, runs the blocks other threads
// post, fires the timers that are due and calls the per-turn callbacks (the frame loops of the
// native windows), then sleeps until the next of these is due.
//
// Timers measure time on the loop's own time source, seconds on any fixed origin. The program
// wires it to the framework clock, tests to a clock they set and step, so that what a timer does
// is reproducible. Waiting itself is done on the real clock: a loop whose time source stands
// still sleeps only until something wakes it or the wait it was given runs out.
//
// Everything except post() belongs to the thread that made the loop (the main thread). A loop
// made on the process's main thread is the main run loop while it lives: postToMain() reaches it
// from anywhere without holding the loop itself, as platform callbacks that belong on the main
// thread need.
//
// The loop sleeps on what can wake it: its own wake-up, which other threads' posts set off
// without a word to the display (a thread that talked to a display that has gone away would
// meet its loss there), and the display's connection, which the window system's code names
// (waitOnDisplay). SDL events that another thread queues are taken at the next turn; to wake
// the loop, it posts a block.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

union SDL_Event;

namespace platform {

class RunLoop {
public:
    using TimeSource = std::function<double()>;
    using Block = std::function<void()>;
    using TimerId = std::uint64_t;
    using EventHandler = std::function<void(const SDL_Event &)>;
    // Returns true while it has work for the very next turn (a frame to draw), so that the loop
    // comes round again without sleeping.
    using TurnCallback = std::function<bool()>;

    // Seconds on the monotonic system clock.
    static double systemTime();

    // Starts SDL's event subsystem for the life of the loop.
    explicit RunLoop(TimeSource timeSource = &RunLoop::systemTime);
    RunLoop(const RunLoop &) = delete;
    RunLoop &operator=(const RunLoop &) = delete;
    ~RunLoop();

    double now() const { return _timeSource(); }

    // From any thread: the block runs on the loop's thread, after the blocks posted before it.
    void post(Block block);
    // From any thread: posts the block to the main run loop and answers true; answers false and
    // drops the block while there is none (before the program's loop is made or after it ends).
    static bool postToMain(Block block);
    // From any thread: the block runs at the end of the current turn, after the turn callbacks
    // (from another thread, or between turns: at the end of the next turn), so that what many
    // steps of one turn ask for, such as a save, is done once for all of them.
    void callAtEndOfTurn(Block block);
    // From any thread: on the main run loop, at the end of its current turn when delay is zero or
    // less, else delay seconds later on its time source. False (the block dropped) while there
    // is no main run loop.
    static bool callOnMain(double delay, Block block);
    // Whether the caller runs on the process's main thread.
    static bool isMainThread();

    // Where the events of the process's windows arrive, for every loop to sleep on from now on:
    // the descriptor of the display's connection; pollDisplay for windows whose events come
    // from nothing a loop can wait on (the loop then looks for them every few milliseconds);
    // noDisplay (the start) when none come; lostDisplay once the display went away: the loops
    // then take only the events SDL has queued already and ask SDL for no more, since SDL's
    // handlers of the display's events ask the server for more and use its answers unchecked
    // (an empty one from a lost connection ends in a crash). Any thread.
    static constexpr int noDisplay = -1;
    static constexpr int pollDisplay = -2;
    static constexpr int lostDisplay = -3;
    static void waitOnDisplay(int descriptor);
    // SDL takes in what the display has sent, into its queue (SDL_PumpEvents), unless the display
    // went away. Whoever has SDL take the display's events in does it here: whether the main
    // thread is doing so (a loss met there cannot be carried on from, see DisplayConnection) is
    // known then (a call on another thread is not marked).
    static void takeDisplayEvents();
    static bool takingDisplayEvents();

    // A call after delay seconds (zero or less: at the next turn).
    TimerId callAfter(double delay, Block block);
    // A call every interval seconds, the first one interval from now. Fire times stay on the
    // grid of the first one; when the loop falls behind by several intervals it fires once and
    // goes on at the next grid time still ahead, as a late display would.
    TimerId callEvery(double interval, Block block);
    // A timer that has fired for the last time or was cancelled already is ignored. A timer may
    // cancel itself while it runs.
    void cancel(TimerId timer);

    // Handlers see every SDL event the loop pumps, in registration order.
    std::uint64_t addEventHandler(EventHandler handler);
    std::uint64_t addTurnCallback(TurnCallback callback);
    void remove(std::uint64_t handlerOrCallback);

    // One turn: pumps the pending events, runs the posted blocks, fires the due timers and calls
    // the turn callbacks. Then, unless something is already due, sleeps until the next timer
    // or a new event or block, but no longer than maximumWait seconds of real time.
    void runOnce(double maximumWait = 0);
    // Turns until condition holds (true) or timeout seconds of the time source have passed
    // (false). The condition is tested before every turn. Like the runs below, it ends early
    // (false) once the program has been told to end (EndingSignals: a signal, its display
    // lost), so that the program winds down at once.
    bool runUntil(const std::function<bool()> &condition, double timeout);
    // Turns until duration seconds of the time source have passed.
    void runFor(double duration);
    // Turns until stop() is called (from a block, a timer or a handler).
    void run();
    void stop() { _stopRequested = true; }

    bool isLoopThread() const { return std::this_thread::get_id() == _thread; }

private:
    struct Timer {
        TimerId id;
        double interval; // zero for a one-time call
        Block block;
    };
    // Fire time, then the order of scheduling, so equal times fire in the order they were set.
    using TimerKey = std::pair<double, TimerId>;

    TimerId schedule(double fireTime, double interval, Block block);
    void pumpEvents();
    bool runPostedBlocks();
    bool runEndOfTurnBlocks();
    // Runs the blocks of the queue (guarded by the posted mutex) that are in it now.
    bool runQueuedBlocks(std::vector<Block> &queue);
    void wake();
    void fireDueTimers();
    bool callTurnCallbacks();
    void wait(double maximumWait);
    // Sleeps until woken or the milliseconds pass.
    void sleepUntilWoken(int milliseconds);
    // Sleeps until woken, the display's connection has something to read or the milliseconds
    // pass.
    void sleepOnDisplay(int display, int milliseconds);

    TimeSource _timeSource;
    std::thread::id _thread;
    bool _events = false;

    std::mutex _postedMutex;
    std::vector<Block> _posted;
    std::vector<Block> _endOfTurn;
    // Set by whatever wakes the loop, taken back when the loop takes its posted blocks.
    std::atomic<bool> _wakePending{false};
    // A sleep without a display waits on the condition, one on a display on the descriptor
    // (an eventfd, made when the loop first sleeps on a display).
    std::mutex _wakeMutex;
    std::condition_variable _wakeCondition;
    std::atomic<int> _wakeDescriptor{-1};

    std::map<TimerKey, Timer> _timers;
    std::map<TimerId, TimerKey> _timerKeys;
    TimerId _nextTimerId = 1;

    std::uint64_t _nextHandlerId = 1;
    std::vector<std::pair<std::uint64_t, EventHandler>> _eventHandlers;
    std::vector<std::pair<std::uint64_t, TurnCallback>> _turnCallbacks;

    bool _stopRequested = false;
};

} // namespace platform
