// The pacing thread: how long it waits for a sample, whatever time the sample gives, and a
// stream whose time no clock reaches.
#include "platform/motion/SampleWorker.h"

#include "tests/support/SampleCollector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

using platform::motion::SampleWorker;

namespace {

using namespace std::chrono_literals;

TEST(SampleWorkerTest, EveryWaitIsBoundedWhateverTheSampleTime) {
    const double max = std::numeric_limits<double>::max();
    const struct {
        const char *what;
        double due, now;
        std::chrono::nanoseconds wait;
    } cases[] = {
        {"due now", 1000, 1000, 0ns},
        {"overdue", 1000, 1003.5, 0ns},
        {"due far behind", -1e300, 1000, 0ns},
        {"in a quarter second", 1000.25, 1000, 250ms},
        {"just under the bound", 1000.999, 1000, 999ms},
        {"at the bound", 1001, 1000, 1s},
        // A recording whose times jump: ticks of the clock cannot count that far.
        {"a time far ahead", 1e300, 1000, 1s},
        {"the farthest time", max, -max, 1s},
    };
    for (const auto &c : cases) {
        const std::chrono::nanoseconds wait = SampleWorker::waitBefore(c.due, c.now);
        // Within the rounding of seconds held as a double.
        EXPECT_NEAR(double(wait.count()), double(c.wait.count()), 1e3) << c.what;
        EXPECT_LE(wait, SampleWorker::longestWait) << c.what;
    }
}

// A stream whose sample is due at no time a clock reaches ends there: nothing of it is
// delivered, and the other streams go on.
TEST(SampleWorkerTest, AStreamWhoseTimeIsNotFiniteEnds) {
    for (const double time :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        testsupport::SampleCollector<int64_t> broken;
        testsupport::SampleCollector<int64_t> sound;
        {
            SampleWorker worker;
            worker.start(
                0,
                [time](int64_t index, double &due) {
                    due = index == 0 ? time : 0;
                    return index < 3;
                },
                [&broken](int64_t index, double) { broken.add(index); });
            worker.start(
                1,
                [](int64_t index, double &due) {
                    due = 0; // long past
                    return index < 3;
                },
                [&sound](int64_t index, double) { sound.add(index); });
            // Each turn of the worker asks every stream for its time before it delivers.
            EXPECT_EQ(sound.waitFor(3), (std::vector<int64_t>{0, 1, 2})) << time;
        }
        EXPECT_EQ(broken.size(), 0u) << time;
    }
}

} // namespace
