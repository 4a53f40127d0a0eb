// Tests that need a real window on an X server run themselves again in a child process with a
// display: on the display they were given, else under xvfb-run; without either they say clearly
// that they did not run.
//
//   if (!testsupport::isRealWindowChild()) {
//       testsupport::runSuiteWithDisplay();   // in the parent: the child's result, or a skip
//       return;
//   }
//   ... the test, on a display ...
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TestAgainInChild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr const char *realWindowChildVariable = "VORLUND_REAL_WINDOW_CHILD";

// LSAN_OPTIONS for a program that talks to an X display: the leaks of the libraries that SDL
// starts there (D-Bus's, which it starts with a display named) are theirs, and are set aside;
// the options already set (`former`, or none) stay.
inline std::string leakOptionsForADisplay(const char *former) {
    std::string options = former != nullptr ? former : "";
    if (!options.empty()) {
        options += ':';
    }
    // Quoted: the sanitizers part their options at spaces, and the source may lie in a folder
    // named with one.
    options += "suppressions=\"" VORLUND_SOURCE_DIR "/tests/support/x11-leaks.supp\"";
    return options;
}

inline bool isRealWindowChild() {
    return std::getenv(realWindowChildVariable) != nullptr;
}

// In the parent: runs this test program again with only the current test, in the child role, and
// expects it to succeed; skips the test when there is no display and no xvfb-run. screen: the
// virtual X server's screen, WIDTHxHEIGHTxDEPTH.
inline void runSuiteWithDisplay(const std::string &screen = "640x480x24") {
    const bool display = std::getenv("DISPLAY") != nullptr;
    const std::string xvfbRun = findOnPath("xvfb-run");
    if (!display && xvfbRun.empty()) {
        std::cout << "NOT RUN: the real-window test needs a display or xvfb-run (Debian's "
                     "xvfb and xauth)\n";
        GTEST_SKIP() << "no display and no xvfb-run";
    }
    std::cout << "running the real-window test " << (display ? "on $DISPLAY" : "under Xvfb")
              << std::endl;
    // Only the test that asked: each test of a suite runs its own child.
    std::vector<std::string> arguments = currentTestAgain();
    if (!display) {
        // An X server resets itself when its last client leaves, and refuses or drops the
        // connections that come meanwhile; between two programs of a test nobody may be
        // connected, so the server must not reset (a desktop's session keeps its own
        // connection for the same reason).
        arguments.insert(arguments.begin(), {xvfbRun, "-a", "-s", "-noreset -screen 0 " + screen});
    }
    setenv(realWindowChildVariable, "1", 1);
    // Leaks of the X11 driver's libraries are theirs; under LeakSanitizer they are set aside.
    const char *leakOptions = std::getenv("LSAN_OPTIONS");
    const std::string formerLeakOptions = leakOptions != nullptr ? leakOptions : "";
    setenv("LSAN_OPTIONS", leakOptionsForADisplay(leakOptions).c_str(), 1);
    EXPECT_EQ(runProgram(arguments), 0);
    unsetenv(realWindowChildVariable);
    if (leakOptions != nullptr) {
        setenv("LSAN_OPTIONS", formerLeakOptions.c_str(), 1);
    } else {
        unsetenv("LSAN_OPTIONS");
    }
}

} // namespace testsupport
