// Running the current test again in a child process of its own: for a test that needs the child
// to be set up otherwise (a display, another user; see RealWindowChild.h, UnprivilegedChild.h),
// or one whose subject keeps state for the life of the process, which a child starts afresh
// however often the test runs in its parent (--gtest_repeat) and whatever ran there before it.
//
//   if (!testsupport::isFreshProcessChild()) {
//       testsupport::runTestInAFreshProcess();   // in the parent: the child's result
//       return;
//   }
//   ... the test, in a process of its own ...
#pragma once

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The command that runs this test program again with only the current test, once.
inline std::vector<std::string> currentTestAgain() {
    const ::testing::TestInfo &test = *::testing::UnitTest::GetInstance()->current_test_info();
    return {std::filesystem::read_symlink("/proc/self/exe").string(),
            std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name(),
            // The parent repeats the test as it was asked to, each time in a child of its own.
            "--gtest_repeat=1"};
}

inline constexpr const char *freshProcessChildVariable = "VORLUND_FRESH_PROCESS_CHILD";

inline bool isFreshProcessChild() {
    return std::getenv(freshProcessChildVariable) != nullptr;
}

// In the parent: runs the current test again in the child role and expects it to succeed.
inline void runTestInAFreshProcess() {
    EXPECT_EQ(runProgram(inEnvironment({{freshProcessChildVariable, "1"}}, currentTestAgain())), 0);
}

} // namespace testsupport
