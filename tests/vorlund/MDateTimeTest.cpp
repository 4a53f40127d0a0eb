// Time stamp arithmetic: whole seconds and microseconds with one carry.
#include "vorlund/MDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorlund;

// A fraction carries into usec, as in {5, 600000} + 0.5 giving {6, 100000}, and a negative amount
// borrows, as in {10, 200000} - 2.25 giving {7, 950000}. Results beyond int32 clamp to its limits,
// while NaN and infinity leave the time unchanged.
TEST(MDateTimeTest, AddSeconds) {
    constexpr int32_t maximum = std::numeric_limits<int32_t>::max();
    constexpr int32_t minimum = std::numeric_limits<int32_t>::min();
    const struct {
        MDateTime time;
        double seconds;
        MDateTime expected;
    } cases[] = {
        {{10, 999999}, 0.000001, {11, 0}},
        {{0, 0}, 1.5, {1, 500000}},
        {{5, 600000}, 0.5, {6, 100000}},
        {{5, 0}, 0, {5, 0}},
        {{5, 7}, 3, {8, 7}},
        {{10, 0}, -0.5, {9, 500000}},
        {{10, 200000}, -2.25, {7, 950000}},
        {{maximum - 1, 0}, 5, {maximum, 0}},
        {{0, 0}, 1e300, {maximum, 0}},
        {{0, 0}, -1e300, {minimum, 0}},
        {{3, 4}, std::nan(""), {3, 4}},
        {{3, 4}, std::numeric_limits<double>::infinity(), {3, 4}},
    };
    for (const auto &testCase : cases) {
        const MDateTime result = MDateTime::addSeconds(testCase.time, testCase.seconds);
        // The seconds argument names the failing case.
        EXPECT_EQ(result.seconds, testCase.expected.seconds) << testCase.seconds;
        EXPECT_EQ(result.usec, testCase.expected.usec) << testCase.seconds;
    }
}
