// Event pump, posted blocks, timer queue and per-turn callbacks of the main run loop.
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/EndingSignals.h"
#include "platform/log/SystemLog.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// The main run loop, guarded so that a post from another thread never reaches a loop that is
// being destroyed.
std::mutex mainLoopMutex;
RunLoop *mainLoop = nullptr;

// Where the windows' events arrive (RunLoop::waitOnDisplay).
std::atomic<int> displayDescriptor{RunLoop::noDisplay};
// Set on the main thread while SDL takes the display's events in (RunLoop::takingDisplayEvents).
bool takingEvents = false;
// How often a loop looks for events of windows it cannot sleep on: a frame's time and a half at
// 60 frames a second.
constexpr int displayPollingMilliseconds = 25;

} // namespace

double RunLoop::systemTime() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RunLoop::RunLoop(TimeSource timeSource)
    : _timeSource(std::move(timeSource)), _thread(std::this_thread::get_id()) {
    assert(_timeSource);
    if (isMainThread()) {
        std::lock_guard lock(mainLoopMutex);
        if (!mainLoop) {
            mainLoop = this;
        }
    }
    // Without the event subsystem there are no events to pump; blocks and timers still run.
    _events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (!_events) {
        systemLog(LogLevel::error, "the run loop has no SDL events: %s", SDL_GetError());
    }
}

RunLoop::~RunLoop() {
    assert(isLoopThread());
    {
        std::lock_guard lock(mainLoopMutex);
        if (mainLoop == this) {
            mainLoop = nullptr;
        }
    }
    // The blocks that never ran may hold the last reference to something that cancels its timers
    // or posts as it goes: they go now, while the loop is whole, and not with the members.
    std::vector<Block> unrun;
    {
        std::lock_guard lock(_postedMutex);
        unrun.swap(_posted);
        std::move(_endOfTurn.begin(), _endOfTurn.end(), std::back_inserter(unrun));
        _endOfTurn.clear();
    }
    unrun.clear();
    if (const int descriptor = _wakeDescriptor.exchange(-1); descriptor >= 0) {
        ::close(descriptor);
    }
    if (_events) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
}

void RunLoop::post(Block block) {
    assert(block);
    {
        std::lock_guard lock(_postedMutex);
        _posted.push_back(std::move(block));
    }
    wake();
}

void RunLoop::callAtEndOfTurn(Block block) {
    assert(block);
    {
        std::lock_guard lock(_postedMutex);
        _endOfTurn.push_back(std::move(block));
    }
    if (!isLoopThread()) {
        wake();
    }
}

void RunLoop::wake() {
    // One wake is enough however many blocks arrive before the loop takes them; the loop's own
    // thread looks at the flag before it sleeps.
    if (_wakePending.exchange(true) || isLoopThread()) {
        return;
    }
    {
        // Taken so that a sleeper between its look at the flag and its wait is not missed.
        std::lock_guard lock(_wakeMutex);
    }
    _wakeCondition.notify_one();
    if (const int descriptor = _wakeDescriptor.load(); descriptor >= 0) {
        ::eventfd_write(descriptor, 1);
    }
}

bool RunLoop::isMainThread() {
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

void RunLoop::waitOnDisplay(int descriptor) {
    displayDescriptor = descriptor;
}

void RunLoop::takeDisplayEvents() {
    if (displayDescriptor.load() == lostDisplay) {
        return;
    }
    const bool main = isMainThread();
    takingEvents = main;
    SDL_PumpEvents();
    if (main) {
        takingEvents = false;
    }
}

bool RunLoop::takingDisplayEvents() {
    return takingEvents;
}

bool RunLoop::postToMain(Block block) {
    std::lock_guard lock(mainLoopMutex);
    if (!mainLoop) {
        return false;
    }
    mainLoop->post(std::move(block));
    return true;
}

bool RunLoop::callOnMain(double delay, Block block) {
    std::lock_guard lock(mainLoopMutex);
    if (!mainLoop) {
        return false;
    }
    if (delay <= 0) {
        mainLoop->callAtEndOfTurn(std::move(block));
    } else {
        // Timers belong to the loop's thread; the loop outlives the blocks posted to it.
        mainLoop->post([loop = mainLoop, delay, block = std::move(block)]() mutable {
            loop->callAfter(delay, std::move(block));
        });
    }
    return true;
}

RunLoop::TimerId RunLoop::callAfter(double delay, Block block) {
    return schedule(now() + std::max(delay, 0.0), 0, std::move(block));
}

RunLoop::TimerId RunLoop::callEvery(double interval, Block block) {
    assert(interval > 0);
    return schedule(now() + interval, interval, std::move(block));
}

RunLoop::TimerId RunLoop::schedule(double fireTime, double interval, Block block) {
    assert(isLoopThread());
    assert(block);
    const TimerId id = _nextTimerId++;
    const TimerKey key{fireTime, id};
    _timers.emplace(key, Timer{id, interval, std::move(block)});
    _timerKeys.emplace(id, key);
    return id;
}

void RunLoop::cancel(TimerId timer) {
    assert(isLoopThread());
    const auto key = _timerKeys.find(timer);
    if (key == _timerKeys.end()) {
        return;
    }
    _timers.erase(key->second);
    _timerKeys.erase(key);
}

std::uint64_t RunLoop::addEventHandler(EventHandler handler) {
    assert(isLoopThread());
    _eventHandlers.emplace_back(_nextHandlerId, std::move(handler));
    return _nextHandlerId++;
}

std::uint64_t RunLoop::addTurnCallback(TurnCallback callback) {
    assert(isLoopThread());
    _turnCallbacks.emplace_back(_nextHandlerId, std::move(callback));
    return _nextHandlerId++;
}

void RunLoop::remove(std::uint64_t handlerOrCallback) {
    assert(isLoopThread());
    auto matches = [handlerOrCallback](const auto &entry) {
        return entry.first == handlerOrCallback;
    };
    std::erase_if(_eventHandlers, matches);
    std::erase_if(_turnCallbacks, matches);
}

void RunLoop::pumpEvents() {
    takeDisplayEvents();
    SDL_Event event;
    // Only what is queued: the display's events were taken in above.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        // A handler may add or remove handlers.
        const auto handlers = _eventHandlers;
        for (const auto &[id, handler] : handlers) {
            handler(event);
        }
    }
}

bool RunLoop::runPostedBlocks() {
    _wakePending = false;
    return runQueuedBlocks(_posted);
}

bool RunLoop::runEndOfTurnBlocks() {
    return runQueuedBlocks(_endOfTurn);
}

bool RunLoop::runQueuedBlocks(std::vector<Block> &queue) {
    // Blocks queued while these run wait for the next pass.
    std::vector<Block> blocks;
    {
        std::lock_guard lock(_postedMutex);
        blocks.swap(queue);
    }
    for (Block &block : blocks) {
        block();
    }
    return !blocks.empty();
}

void RunLoop::fireDueTimers() {
    const double time = now();
    // Timers set while this pass runs wait for the next turn, even when due at once.
    const TimerId newestDue = _nextTimerId - 1;
    auto due = [&] {
        return std::find_if(_timers.begin(), _timers.end(), [&](const auto &entry) {
            return entry.first.first <= time && entry.second.id <= newestDue;
        });
    };
    for (auto first = due(); first != _timers.end() && first->first.first <= time; first = due()) {
        const TimerKey key = first->first;
        Timer timer = std::move(first->second);
        _timers.erase(first);
        _timerKeys.erase(timer.id);
        Block block = timer.block;
        if (timer.interval > 0) {
            const double missed = std::floor((time - key.first) / timer.interval);
            const double next = key.first + (missed + 1) * timer.interval;
            assert(next > time);
            const TimerKey nextKey{next, timer.id};
            _timerKeys.emplace(timer.id, nextKey);
            _timers.emplace(nextKey, std::move(timer));
        }
        block();
    }
}

bool RunLoop::callTurnCallbacks() {
    bool again = false;
    const auto callbacks = _turnCallbacks;
    for (const auto &[id, callback] : callbacks) {
        again = callback() || again;
    }
    return again;
}

void RunLoop::wait(double maximumWait) {
    double delay = maximumWait;
    if (!_timers.empty()) {
        delay = std::min(delay, _timers.begin()->first.first - now());
    }
    if (delay <= 0 || _wakePending) {
        return;
    }
    const int display = displayDescriptor.load();
    if (_events) {
        // What the display sent while the turn drew is read by now, and the requests the turn
        // made are sent: the connection's descriptor then shows only what comes next.
        takeDisplayEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            return;
        }
    }
    // Whole milliseconds, rounded up so that a timer a fraction of one away is not polled for.
    int milliseconds = static_cast<int>(std::min(std::ceil(delay * 1000.0), 1e9));
    if (display >= 0) {
        sleepOnDisplay(display, milliseconds);
        return;
    }
    if (display == pollDisplay) {
        milliseconds = std::min(milliseconds, displayPollingMilliseconds);
    }
    sleepUntilWoken(milliseconds);
}

void RunLoop::sleepUntilWoken(int milliseconds) {
    std::unique_lock lock(_wakeMutex);
    _wakeCondition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return _wakePending.load(); });
}

void RunLoop::sleepOnDisplay(int display, int milliseconds) {
    int woken = _wakeDescriptor.load();
    if (woken < 0) {
        woken = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (woken < 0) {
            // No descriptor left: the display is looked at every few milliseconds instead.
            sleepUntilWoken(std::min(milliseconds, displayPollingMilliseconds));
            return;
        }
        _wakeDescriptor = woken;
        // A wake that came before the descriptor was there set the flag only.
        if (_wakePending) {
            return;
        }
    }
    pollfd watched[] = {{display, POLLIN, 0}, {woken, POLLIN, 0}};
    // A signal's handler cuts the sleep short (EINTR), as a wake does.
    ::poll(watched, 2, milliseconds);
    if ((watched[1].revents & POLLIN) != 0) {
        eventfd_t count = 0;
        ::eventfd_read(woken, &count);
    }
}

void RunLoop::runOnce(double maximumWait) {
    assert(isLoopThread());
    pumpEvents();
    bool busy = runPostedBlocks();
    fireDueTimers();
    busy = callTurnCallbacks() || busy;
    busy = runEndOfTurnBlocks() || busy;
    if (!busy) {
        wait(maximumWait);
    }
}

bool RunLoop::runUntil(const std::function<bool()> &condition, double timeout) {
    const double deadline = now() + timeout;
    while (!condition()) {
        const double left = deadline - now();
        if (left <= 0 || EndingSignals::told()) {
            return false;
        }
        runOnce(std::min(left, 0.1));
    }
    return true;
}

void RunLoop::runFor(double duration) {
    runUntil([] { return false; }, duration);
}

void RunLoop::run() {
    _stopRequested = false;
    while (!_stopRequested) {
        if (EndingSignals::told()) {
            // What reached the program before the signal (a click already at its window) is
            // still taken in, as a quit event queued behind it would be.
            runOnce();
            return;
        }
        runOnce(0.5);
    }
}

} // namespace platform
