// Tests that need a real window on an X server run themselves again in a child process with a
// display: on the display they were given, else under xvfb-run; without either they say clearly
// that they did not run. Also the small process helpers that takes: finding a program on PATH
// and running one to its end.
//
//   if (!testsupport::isRealWindowChild()) {
//       testsupport::runSuiteWithDisplay();   // in the parent: the child's result, or a skip
//       return;
//   }
//   ... the test, on a display ...
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace testsupport {

inline constexpr const char *realWindowChildVariable = "VORLUND_REAL_WINDOW_CHILD";

inline bool isRealWindowChild() {
    return std::getenv(realWindowChildVariable) != nullptr;
}

// The executable of that name in a folder of PATH, or empty.
inline std::string findOnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Runs the program (arguments[0], a path) with the arguments and this process's environment
// and waits for it: its exit code, 128 + the signal that ended it, or -1 when it did not start.
inline int runProgram(std::vector<std::string> arguments) {
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In the parent: runs this test program again with only the current test suite, in the child
// role, and expects it to succeed; skips the test when there is no display and no xvfb-run.
inline void runSuiteWithDisplay() {
    const bool display = std::getenv("DISPLAY") != nullptr;
    const std::string xvfbRun = findOnPath("xvfb-run");
    if (!display && xvfbRun.empty()) {
        std::cout << "NOT RUN: the real-window test needs a display or xvfb-run (Debian's "
                     "xvfb and xauth)\n";
        GTEST_SKIP() << "no display and no xvfb-run";
    }
    std::cout << "running the real-window test " << (display ? "on $DISPLAY" : "under Xvfb")
              << std::endl;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter =
        std::string("--gtest_filter=") +
        ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + ".*";
    std::vector<std::string> arguments{self, filter};
    if (!display) {
        arguments.insert(arguments.begin(), {xvfbRun, "-a", "-s", "-screen 0 640x480x24"});
    }
    setenv(realWindowChildVariable, "1", 1);
    // Leaks of the X11 driver's libraries are theirs; under LeakSanitizer they are set aside.
    const char *leakOptions = std::getenv("LSAN_OPTIONS");
    const std::string formerLeakOptions = leakOptions != nullptr ? leakOptions : "";
    const std::string suppressions =
        std::string("suppressions=") + VORLUND_SOURCE_DIR + "/tests/support/x11-leaks.supp";
    setenv(
        "LSAN_OPTIONS",
        (formerLeakOptions.empty() ? suppressions : formerLeakOptions + ":" + suppressions).c_str(),
        1);
    EXPECT_EQ(runProgram(arguments), 0);
    unsetenv(realWindowChildVariable);
    if (leakOptions != nullptr) {
        setenv("LSAN_OPTIONS", formerLeakOptions.c_str(), 1);
    } else {
        unsetenv("LSAN_OPTIONS");
    }
}

} // namespace testsupport
