// ThreadSanitizer lets a program's other threads run on for a second as the program exits
// (atexit_sleep_ms), so that their races with the exit show. A program refused at its start (on
// its command line, or for a bundle or a recording it cannot use) exits before it has made a
// thread of its own (only the two that wait for the ending signals, blocked for good): the
// second shows nothing there and only costs. While the object lives, the programs the test
// starts exit at once under ThreadSanitizer; TSAN_OPTIONS already set stay. Other builds ignore
// the variable.
#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>
#include <string>

namespace testsupport {

class RunsRefusedAtStart {
public:
    RunsRefusedAtStart() {
        const char *former = std::getenv("TSAN_OPTIONS");
        const std::string options =
            (former != nullptr && former[0] != '\0' ? std::string(former) + ":" : std::string()) +
            "atexit_sleep_ms=0";
        _environment.set("TSAN_OPTIONS", options.c_str());
    }

private:
    ScopedEnvironment _environment;
};

} // namespace testsupport
