// A signal that tells the program to end wakes its run loop, lets it wind down, and then ends
// it by that same signal; one that it was started with ignored stays ignored. Each case runs in
// a child process of its own, whose signals are its own to catch.
#include "platform/foundation/EndingSignals.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// How a child ended (as waitForEnd tells it: 128 + the signal that ended it) and what it said.
struct ChildEnd {
    int status = 0;
    std::string said;
};

// A child that catches the ending signals (having ignored `ignoredAtStart` before), says
// "ready" once its run loop runs, runs it until a signal ends the run, says "wound down" and
// ends as a program that returns from main; the signals are sent once it is ready.
ChildEnd runChild(int ignoredAtStart, const std::vector<int> &sent) {
    int said[2];
    EXPECT_EQ(pipe(said), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(said[0]);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            std::signal(signal, signal == ignoredAtStart ? SIG_IGN : SIG_DFL);
        }
        platform::EndingSignals::catchSignals();
        platform::RunLoop loop;
        loop.callAfter(0, [&] { (void)!write(said[1], "ready\n", 6); });
        loop.run();
        (void)!write(said[1], "wound down\n", 11);
        std::exit(0);
    }
    close(said[1]);
    ChildEnd end;
    char buffer[64];
    ssize_t count = 0;
    // The signals go once the child's loop runs.
    while (end.said.find("ready\n") == std::string::npos &&
           (count = read(said[0], buffer, sizeof buffer)) > 0) {
        end.said.append(buffer, std::size_t(count));
    }
    for (const int signal : sent) {
        kill(child, signal);
    }
    while ((count = read(said[0], buffer, sizeof buffer)) > 0) {
        end.said.append(buffer, std::size_t(count));
    }
    close(said[0]);
    end.status = testsupport::waitForEnd(child, std::chrono::seconds(30), "the child");
    return end;
}

TEST(EndingSignalsTest, ASignalEndsTheRunAndThenTheProcessByItself) {
    const struct {
        const char *what;
        int ignoredAtStart;
        std::vector<int> sent;
        int endedBy;
    } cases[] = {
        {"SIGINT", 0, {SIGINT}, SIGINT},
        {"SIGTERM", 0, {SIGTERM}, SIGTERM},
        {"SIGHUP", 0, {SIGHUP}, SIGHUP},
        // Ctrl+C pressed twice: the first one's wind-down goes on.
        {"SIGINT twice", 0, {SIGINT, SIGINT}, SIGINT},
        // Under nohup: the terminal's end is not the program's.
        {"SIGHUP ignored at start", SIGHUP, {SIGHUP, SIGTERM}, SIGTERM},
        // A shell's background job does not end on the terminal's Ctrl+C.
        {"SIGINT ignored at start", SIGINT, {SIGINT, SIGTERM}, SIGTERM},
    };
    for (const auto &c : cases) {
        const ChildEnd end = runChild(c.ignoredAtStart, c.sent);
        EXPECT_EQ(end.said, "ready\nwound down\n") << c.what;
        EXPECT_EQ(end.status, 128 + c.endedBy) << c.what;
    }
}

} // namespace
