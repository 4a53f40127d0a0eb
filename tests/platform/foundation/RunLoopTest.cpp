#include "platform/foundation/RunLoop.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::RunLoop;

namespace {

// A loop on a clock the test sets: nothing fires unless the test moves time on.
class DrivenRunLoopTest : public ::testing::Test {
protected:
    void advanceTo(double time) {
        _time = time;
        _loop.runOnce();
    }

    double _time = 100.0;
    RunLoop _loop{[this] { return _time; }};
    std::vector<std::string> _fired;
};

TEST(RunLoopTest, BlocksFromSeveralThreadsRunOnTheLoopThreadInPostingOrder) {
    RunLoop loop;
    constexpr int threadCount = 4;
    constexpr int blocksPerThread = 200;
    // The sequence number is taken and the block posted under one lock, so the numbers give
    // the order in which the blocks were posted.
    std::mutex postingMutex;
    int nextSequence = 0;
    std::vector<int> ran;
    bool offThread = false;
    std::vector<std::thread> posters;
    for (int thread = 0; thread < threadCount; ++thread) {
        posters.emplace_back([&] {
            for (int block = 0; block < blocksPerThread; ++block) {
                std::lock_guard lock(postingMutex);
                const int sequence = nextSequence++;
                loop.post([&, sequence] {
                    offThread = offThread || !loop.isLoopThread();
                    ran.push_back(sequence);
                });
            }
        });
    }
    EXPECT_TRUE(loop.runUntil([&] { return ran.size() == threadCount * blocksPerThread; }, 30));
    for (std::thread &poster : posters) {
        poster.join();
    }
    EXPECT_FALSE(offThread);
    for (std::size_t index = 0; index < ran.size(); ++index) {
        ASSERT_EQ(ran[index], static_cast<int>(index));
    }
}

// postToMain reaches the loop of the process's main thread from other threads while it lives,
// and nothing before it is made or once it is gone.
TEST(RunLoopTest, PostToMainReachesTheMainThreadsLoopOnlyWhileItLives) {
    std::vector<bool> answers;
    auto postFromAnotherThread = [&](std::function<void()> block) {
        std::thread poster([&] { answers.push_back(RunLoop::postToMain(block)); });
        poster.join();
    };
    postFromAnotherThread([] { ADD_FAILURE() << "posted before the main run loop"; });
    {
        RunLoop loop;
        bool ranOnMain = false;
        postFromAnotherThread([&] { ranOnMain = loop.isLoopThread(); });
        EXPECT_TRUE(loop.runUntil([&] { return ranOnMain; }, 60));
    }
    postFromAnotherThread([] { ADD_FAILURE() << "posted with no main run loop"; });
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false}));
}

// Whether what `wake` does (on a thread of its own) while the loop goes to sleep ends the sleep:
// the loop is woken, not left to its wait (a minute here). It acts from the turn's last step,
// when the loop has nothing left to do but sleep; a loop that is not woken within its deadline
// fails the test, which ends when the loop's wait does.
bool wakes(RunLoop &loop, const std::function<void()> &wake) {
    std::mutex mutex;
    std::condition_variable changed;
    bool sleeping = false;
    bool woken = false;
    bool late = false;
    std::thread waker([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return sleeping; });
        wake();
        late = !changed.wait_for(lock, std::chrono::seconds(20), [&] { return woken; });
    });
    const std::uint64_t turnEnd = loop.addTurnCallback([&] {
        std::lock_guard lock(mutex);
        sleeping = true;
        changed.notify_all();
        return false; // nothing more to do: the loop goes to sleep
    });
    loop.runOnce(60);
    loop.remove(turnEnd);
    {
        std::lock_guard lock(mutex);
        woken = true;
        changed.notify_all();
    }
    waker.join();
    return !late;
}

// A block posted from another thread wakes the loop, whether it sleeps alone or on the
// display's connection (a pipe here), and so does what comes from the display.
TEST(RunLoopTest, ASleepingLoopWakesForPostedBlocksAndForWhatTheDisplaySends) {
    int display[2];
    ASSERT_EQ(pipe(display), 0);
    const struct {
        const char *what;
        int displayDescriptor;
        bool posts; // else the display sends a byte
    } cases[] = {
        {"a block posted, no display", RunLoop::noDisplay, true},
        {"a block posted, sleeping on the display", display[0], true},
        {"the display sending", display[0], false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunLoop::waitOnDisplay(c.displayDescriptor);
        RunLoop loop;
        bool ran = false;
        EXPECT_TRUE(wakes(loop, [&] {
            if (c.posts) {
                loop.post([&] { ran = true; });
            } else {
                EXPECT_EQ(write(display[1], "x", 1), 1);
            }
        }));
        loop.runOnce();
        EXPECT_EQ(ran, c.posts);
        RunLoop::waitOnDisplay(RunLoop::noDisplay);
    }
    close(display[0]);
    close(display[1]);
}

TEST_F(DrivenRunLoopTest, DelayedCallsFireInTimeOrderThenSchedulingOrder) {
    _loop.callAfter(0.5, [&] { _fired.push_back("late"); });
    _loop.callAfter(0.2, [&] { _fired.push_back("first of two"); });
    _loop.callAfter(0.2, [&] { _fired.push_back("second of two"); });
    _loop.callAfter(-1, [&] { _fired.push_back("at once"); });

    advanceTo(100.0);
    EXPECT_EQ(_fired, std::vector<std::string>{"at once"});
    advanceTo(100.19);
    EXPECT_EQ(_fired.size(), 1u);
    advanceTo(100.6); // all that is due fires in one turn, in time order
    EXPECT_EQ(_fired,
              (std::vector<std::string>{"at once", "first of two", "second of two", "late"}));
    advanceTo(200);
    EXPECT_EQ(_fired.size(), 4u);
}

TEST_F(DrivenRunLoopTest, RepeatingTimerStaysOnItsGridAndSkipsMissedTicksOnce) {
    std::vector<double> times;
    _loop.callEvery(0.1, [&] { times.push_back(_time); });
    const struct {
        double time;
        std::size_t firedSoFar;
    } steps[] = {
        {100.05, 0}, {100.1, 1},  {100.15, 1},
        {100.2, 2},  {100.55, 3}, // three ticks missed: one call, then the grid goes on at 100.6
        {100.59, 3}, {100.6, 4},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.time);
        advanceTo(step.time);
        EXPECT_EQ(times.size(), step.firedSoFar);
    }
}

TEST_F(DrivenRunLoopTest, CancelledTimersNeverFireAndATimerMayCancelItself) {
    RunLoop::TimerId repeating = 0;
    int repeats = 0;
    repeating = _loop.callEvery(1, [&] {
        if (++repeats == 2) {
            _loop.cancel(repeating);
        }
    });
    const RunLoop::TimerId doomed = _loop.callAfter(0.5, [&] { _fired.push_back("doomed"); });
    _loop.callAfter(0.2, [&] { _loop.cancel(doomed); });
    for (double time = 100; time < 106; time += 0.25) {
        advanceTo(time);
    }
    EXPECT_EQ(repeats, 2);
    EXPECT_TRUE(_fired.empty());
    _loop.cancel(doomed); // long gone: ignored
}

// A timer set from inside a timer for "now" waits for the next turn instead of running in the
// same pass, so a timer that re-arms itself at zero delay cannot hang the loop.
TEST_F(DrivenRunLoopTest, TimersSetWhileTimersFireWaitForTheNextTurn) {
    std::function<void()> rearm = [&] {
        _fired.push_back("tick");
        _loop.callAfter(0, rearm);
    };
    _loop.callAfter(0, rearm);
    advanceTo(100);
    advanceTo(100);
    EXPECT_EQ(_fired.size(), 2u);
}

// What a turn's steps ask to run at its end runs once they are all done, within the same turn;
// what the end-of-turn work asks for waits for the end of the next turn.
TEST_F(DrivenRunLoopTest, EndOfTurnBlocksRunAfterTheTurnsStepsInTheSameTurn) {
    _loop.post([&] {
        _fired.push_back("posted");
        _loop.callAtEndOfTurn([&] {
            _fired.push_back("end of turn");
            _loop.callAtEndOfTurn([&] { _fired.push_back("end of the next turn"); });
        });
    });
    _loop.callAfter(0, [&] { _fired.push_back("timer"); });
    _loop.addTurnCallback([&] {
        _fired.push_back("frame");
        return false;
    });
    advanceTo(100);
    EXPECT_EQ(_fired, (std::vector<std::string>{"posted", "timer", "frame", "end of turn"}));
    advanceTo(100);
    EXPECT_EQ(_fired.back(), "end of the next turn");
}

// Something kept alive only by blocks the loop never ran goes with the loop, and cancels its
// timer of that loop on its way out: the loop is still whole then (a sanitizer sees the fault).
TEST(RunLoopTest, BlocksThatNeverRanGoWhileTheLoopIsWhole) {
    class CancelsItsTimerAsItGoes {
    public:
        CancelsItsTimerAsItGoes(RunLoop &loop, RunLoop::TimerId timer, int &gone)
            : _loop(loop), _timer(timer), _gone(gone) {}
        ~CancelsItsTimerAsItGoes() {
            _loop.cancel(_timer);
            _loop.post([] {});
            ++_gone;
        }

    private:
        RunLoop &_loop;
        RunLoop::TimerId _timer;
        int &_gone;
    };
    int gone = 0;
    {
        RunLoop loop([] { return 0.0; });
        for (int timers = 0; timers < 8; ++timers) {
            loop.callEvery(1, [] {});
        }
        const auto owner = [&] {
            return std::make_shared<CancelsItsTimerAsItGoes>(loop, loop.callAfter(1, [] {}), gone);
        };
        loop.post([kept = owner()] {});
        loop.callAtEndOfTurn([kept = owner()] {});
    }
    EXPECT_EQ(gone, 2);
}

// From another thread, on the main loop: at the end of a turn, or a timer of the loop's clock.
TEST_F(DrivenRunLoopTest, CallOnMainRunsAtTheEndOfATurnOrAfterTheDelay) {
    std::thread caller([&] {
        EXPECT_TRUE(RunLoop::callOnMain(0, [&] { _fired.push_back("end of turn"); }));
        EXPECT_TRUE(RunLoop::callOnMain(2, [&] { _fired.push_back("two seconds later"); }));
    });
    caller.join();
    advanceTo(100);
    EXPECT_EQ(_fired, std::vector<std::string>{"end of turn"});
    advanceTo(101.9);
    EXPECT_EQ(_fired.size(), 1u);
    advanceTo(102);
    EXPECT_EQ(_fired.back(), "two seconds later");
}

TEST_F(DrivenRunLoopTest, RunForAndRunUntilMeasureTheLoopsOwnClock) {
    // Each turn moves the driven clock on by 0.25 s, as a frame would.
    _loop.addTurnCallback([&] {
        _time += 0.25;
        return true;
    });
    int ticks = 0;
    _loop.callEvery(1, [&] { ++ticks; });
    _loop.runFor(3.1);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(_loop.runUntil([&] { return ticks == 100; }, 2));
    EXPECT_TRUE(_loop.runUntil([&] { return ticks == 6; }, 60));
}

// A block posted from the third turn stops the loop: run goes on until that block has run in
// the fourth turn, and ends with that turn.
TEST_F(DrivenRunLoopTest, StopEndsRun) {
    int turns = 0;
    _loop.addTurnCallback([&] {
        if (++turns == 3) {
            _loop.post([&] { _loop.stop(); });
        }
        return true; // never sleep: the driven clock stands still
    });
    _loop.run();
    EXPECT_EQ(turns, 4);
}

TEST(RunLoopTest, EventHandlersSeeQueuedEventsButNotTheLoopsOwnWakeUps) {
    RunLoop loop;
    std::vector<Uint32> seen;
    const std::uint64_t handler =
        loop.addEventHandler([&](const SDL_Event &event) { seen.push_back(event.type); });
    loop.post([] {}); // wakes the loop
    SDL_Event event{};
    event.type = SDL_RegisterEvents(1);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    loop.runOnce();
    EXPECT_EQ(seen, std::vector<Uint32>{event.type});

    loop.remove(handler);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    loop.runOnce();
    EXPECT_EQ(seen.size(), 1u);
}

} // namespace
