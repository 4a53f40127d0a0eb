// The framework clock: frozen, stepped and following the system again.
#include "vorlund/framework/MClock.h"

#include "tests/support/ScopedFrozenClock.h"

#include <gtest/gtest.h>

#include <chrono>

using vorlund::MClock;
using vorlund::MDateTime;

namespace {

TEST(MClockTest, AFrozenClockMovesOnlyWhenStepped) {
    testsupport::ScopedFrozenClock frozen(1000.25);
    EXPECT_EQ(MClock::now(), 1000.25);
    EXPECT_EQ(MClock::nowDateTime(), (MDateTime{1000, 250000}));
    MClock::step(0.5);
    MClock::step(0.000001);
    EXPECT_EQ(MClock::nowDateTime(), (MDateTime{1000, 750001}));
    MClock::step(-1.0);
    EXPECT_EQ(MClock::nowDateTime(), (MDateTime{999, 750001}));
    // Before 1970 the microseconds stay a fraction below one second.
    MClock::set(-0.25);
    EXPECT_EQ(MClock::nowDateTime(), (MDateTime{-1, 750000}));
}

TEST(MClockTest, FollowsTheSystemClockWhenNotFrozen) {
    MClock::followSystem();
    ASSERT_FALSE(MClock::isFrozen());
    const double wall =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double first = MClock::now();
    const double second = MClock::now();
    EXPECT_NEAR(first, wall, 5.0);
    EXPECT_GE(second, first) << "never runs backwards";

    // Stepping a running clock freezes it where it stands.
    MClock::step(10.0);
    EXPECT_TRUE(MClock::isFrozen());
    EXPECT_NEAR(MClock::now(), second + 10.0, 5.0);
    MClock::followSystem();
}

} // namespace
