// A thread the system refuses, as `ulimit -u` refuses one: startThread answers why, and
// startThreadOrEnd ends the program in one line with status 1, never by an abort. The refusal is
// real: the code runs in a child process as a user allowed no thread beyond the child itself.
#include "platform/foundation/ThreadStart.h"

#include "tests/support/SanitizedBuild.h"
#include "tests/support/UnusedUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

class ThreadStartTest : public testing::Test {
protected:
    void SetUp() override {
        if (const auto reason = testsupport::UnusedUser::notRunReason()) {
            GTEST_SKIP() << *reason;
        }
        user.emplace();
    }

    std::optional<testsupport::UnusedUser> user;
};

TEST_F(ThreadStartTest, ARefusedThreadIsSaidWithItsPurposeAndCause) {
    const testsupport::ProgramEnd end = user->run([] {
        bool ran = false;
        platform::Outcome<std::thread> started =
            platform::startThread("the test's thread", [&ran] { ran = true; });
        if (started) {
            started.value().join();
            return 2;
        }
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return ran ? 3 : 0;
    });
    EXPECT_EQ(end.status, 0) << end.errors;
    EXPECT_EQ(end.errors, "cannot start the test's thread: Resource temporarily unavailable\n");
}

TEST_F(ThreadStartTest, AThreadTheProgramCannotGoOnWithoutEndsItInOneLine) {
    const testsupport::ProgramEnd end = user->run([] {
        platform::startThreadOrEnd("the test's thread", [] {}).join();
        return 2;
    });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.errors, std::string(program_invocation_short_name) +
                              ": cannot start the test's thread: Resource temporarily "
                              "unavailable\n");
}

// With room for it the thread runs, as std::thread's would. ThreadSanitizer's runtime starts a
// thread of its own in the child.
TEST_F(ThreadStartTest, AThreadWithRoomRuns) {
    const testsupport::ProgramEnd end = user->run(
        [] {
            bool ran = false;
            platform::startThreadOrEnd("the test's thread", [&ran] { ran = true; }).join();
            return ran ? 0 : 2;
        },
        testsupport::threadSanitizedBuild ? 3 : 2);
    EXPECT_EQ(end.status, 0) << end.errors;
    EXPECT_EQ(end.errors, "");
}

} // namespace
