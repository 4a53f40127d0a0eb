// A signal that tells the program to end wakes its run loop, lets it wind down, and then ends
// it by that same signal; one that it was started with ignored stays ignored. A wind-down that
// does not end is cut short after its grace, a second signal cuts it short at once (the same
// signal again right away is the same request, and does not), and a lost display ends the
// program as a signal does but with status 1. Each case runs in a child process of its own,
// whose signals are its own to catch.
#include "platform/foundation/EndingSignals.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using platform::EndingSignals;

// What the child does once its run has returned, after saying "winding down".
enum class WindDown {
    finish,
    // Writes into a pipe whose reader is gone: SIGPIPE, as a program's output to a reader
    // that went away gives it.
    writeIntoAGonePipe,
    // Waits for the test's word, which comes once the test's later signals were taken in.
    waitForTheTest,
    // Loses the display, as a program whose server ends under it while it winds down.
    loseTheDisplay,
    // Never finishes.
    hang,
};

// A signal sent once the child winds down and the signals before it were taken in, and no
// sooner than `after` from the first signal's taking in.
struct Later {
    int signal;
    std::chrono::milliseconds after;
};

struct Case {
    const char *what;
    int ignoredAtStart;
    // Sent once the child's run loop runs; none: the child loses its display then.
    std::vector<int> sent;
    std::vector<Later> later;
    WindDown windDown;
    // What the child says, and how it ends (as waitForEnd tells it: 128 + the signal).
    std::string said;
    int status;
    // When it ends, counted from the first signal (or the display's loss): once its wind-down
    // is done, early (before the wind-down's grace has passed) or late (after the grace, but
    // within the three seconds promised).
    enum { whenDone, early, late } when;
};

// How a child ended, what it said (and on its standard error) and how long after it was told
// to end.
struct ChildEnd {
    int status = 0;
    std::string said;
    std::string errors;
    Clock::duration told{};
    // From the moment the first signal was last seen pending (the child took it in later and
    // its grace began then), else as `told`.
    Clock::duration inGrace{};
};

[[noreturn]] void runChild(const Case &c, int say, int word) {
    auto tell = [say](const char *text) { (void)!write(say, text, std::strlen(text)); };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        std::signal(signal, signal == c.ignoredAtStart ? SIG_IGN : SIG_DFL);
    }
    EndingSignals::catchSignals({SIGINT, SIGTERM, SIGHUP, SIGPIPE});
    platform::RunLoop loop;
    loop.callAfter(0, [&] {
        if (c.sent.empty()) {
            // On the test's word, as the display's watcher tells it, from a thread of its own.
            std::thread([word] {
                char byte = 0;
                (void)!read(word, &byte, 1);
                EndingSignals::displayLost("the display lost");
            }).detach();
        }
        tell("ready\n");
    });
    loop.run();
    tell("winding down\n");
    switch (c.windDown) {
    case WindDown::finish:
        break;
    case WindDown::writeIntoAGonePipe: {
        int ends[2];
        if (pipe(ends) == 0) {
            close(ends[0]);
            (void)!write(ends[1], "x", 1);
        }
        break;
    }
    case WindDown::loseTheDisplay:
        EndingSignals::displayLost("the display lost");
        break;
    case WindDown::waitForTheTest: {
        char byte = 0;
        (void)!read(word, &byte, 1);
        break;
    }
    case WindDown::hang:
        for (;;) {
            pause();
        }
    }
    tell("wound down\n");
    std::exit(0);
}

std::string readToEnd(int descriptor) {
    std::string text;
    char buffer[64];
    for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, std::size_t(count));
    }
    close(descriptor);
    return text;
}

ChildEnd run(const Case &c) {
    int said[2];
    int word[2];
    int errors[2];
    EXPECT_EQ(pipe(said), 0);
    EXPECT_EQ(pipe(word), 0);
    EXPECT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(said[0]);
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        runChild(c, said[1], word[0]);
    }
    // The test keeps the word's read end too: its word never meets a pipe without a reader.
    close(said[1]);
    close(errors[1]);
    ChildEnd end;
    // A child that never says it fails the case rather than hang the test.
    auto readUntil = [&](const std::string &text) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        char buffer[64];
        ssize_t count = 0;
        pollfd readable{said[0], POLLIN, 0};
        while (end.said.find(text) == std::string::npos && Clock::now() < deadline &&
               poll(&readable, 1, 100) >= 0) {
            if ((readable.revents & (POLLIN | POLLHUP)) != 0) {
                if ((count = read(said[0], buffer, sizeof buffer)) <= 0) {
                    return;
                }
                end.said.append(buffer, std::size_t(count));
            }
        }
    };
    // The signals go once the child's loop runs, and so does the word to lose its display.
    readUntil("ready\n");
    const Clock::time_point told = Clock::now();
    for (const int signal : c.sent) {
        kill(child, signal);
    }
    if (c.sent.empty()) {
        (void)!write(word[1], "x", 1);
    }
    Clock::time_point graceFrom = told;
    if (!c.sent.empty()) {
        EXPECT_TRUE(testsupport::waitUntilSignalTakenIn(child, c.sent.front(),
                                                        std::chrono::seconds(30), &graceFrom));
    }
    if (!c.later.empty()) {
        readUntil("winding down\n");
        // The child took in the first signal before it said so: a later signal comes at least
        // its `after` from that.
        const Clock::time_point windingDown = Clock::now();
        const auto inTime = std::chrono::seconds(30);
        for (const int signal : c.sent) {
            EXPECT_TRUE(testsupport::waitUntilSignalTakenIn(child, signal, inTime));
        }
        for (const Later &later : c.later) {
            std::this_thread::sleep_until(windingDown + later.after);
            kill(child, later.signal);
            EXPECT_TRUE(testsupport::waitUntilSignalTakenIn(child, later.signal, inTime));
        }
        // A signal that is to end the child at once does so without the word: the child waits
        // for it in vain, until its grace ends it late. (A signal taken in is not yet acted on:
        // the word would race with it.)
        if (c.when != Case::early) {
            (void)!write(word[1], "y", 1);
        }
    }
    end.status = testsupport::waitForEnd(child, std::chrono::seconds(30), "the child");
    const Clock::time_point ended = Clock::now();
    end.told = ended - told;
    end.inGrace = ended - graceFrom;
    // Its ends of the pipes closed with it.
    end.said += readToEnd(said[0]);
    end.errors = readToEnd(errors[0]);
    close(word[0]);
    close(word[1]);
    return end;
}

TEST(EndingSignalsTest, AProgramToldToEndWindsDownAndEndsAsToldWithinItsGrace) {
    using enum WindDown;
    const std::string whole = "ready\nwinding down\nwound down\n";
    const std::string cut = "ready\nwinding down\n";
    const auto by = [](int signal) { return 128 + signal; };
    constexpr auto done = Case::whenDone, early = Case::early, late = Case::late;
    using std::chrono::milliseconds;
    // Right away, as timeout sends its signal to the program's group after the program; a
    // person's Ctrl+C pressed again on seeing the program still there.
    const milliseconds rightAway(0);
    const milliseconds personsMoment(500);
    const Case cases[] = {
        {"SIGINT", 0, {SIGINT}, {}, finish, whole, by(SIGINT), done},
        {"SIGTERM", 0, {SIGTERM}, {}, finish, whole, by(SIGTERM), done},
        {"SIGHUP", 0, {SIGHUP}, {}, finish, whole, by(SIGHUP), done},
        // Under nohup: the terminal's end is not the program's.
        {"SIGHUP ignored", SIGHUP, {SIGHUP, SIGTERM}, {}, finish, whole, by(SIGTERM), done},
        // A shell's background job does not end on the terminal's Ctrl+C.
        {"SIGINT ignored", SIGINT, {SIGINT, SIGTERM}, {}, finish, whole, by(SIGTERM), done},
        // Whoever sends a second signal does not want to wait: it ends the program by itself.
        {"SIGTERM, SIGINT",
         0,
         {SIGTERM},
         {{SIGINT, rightAway}},
         waitForTheTest,
         cut,
         by(SIGINT),
         early},
        {"Ctrl+C twice",
         0,
         {SIGINT},
         {{SIGINT, personsMoment}},
         waitForTheTest,
         cut,
         by(SIGINT),
         early},
        // One request sent to the program and then to its group (timeout, a session's end).
        {"SIGTERM to the program and its group",
         0,
         {SIGTERM},
         {{SIGTERM, rightAway}},
         waitForTheTest,
         whole,
         by(SIGTERM),
         done},
        {"SIGHUP to the program and its group",
         0,
         {SIGHUP},
         {{SIGHUP, rightAway}},
         waitForTheTest,
         whole,
         by(SIGHUP),
         done},
        // The copy taken as one request, a person's later Ctrl+C is still a second signal.
        {"Ctrl+C to the program and its group, then again",
         0,
         {SIGINT},
         {{SIGINT, rightAway}, {SIGINT, personsMoment}},
         waitForTheTest,
         cut,
         by(SIGINT),
         early},
        {"a wind-down that never ends", 0, {SIGTERM}, {}, hang, cut, by(SIGTERM), late},
        // The pipe a program writes into gone, every write says so again: it asks nothing new.
        {"SIGPIPE of its writes", 0, {SIGTERM}, {}, writeIntoAGonePipe, whole, by(SIGTERM), done},
        {"SIGPIPE, SIGPIPE",
         0,
         {SIGPIPE},
         {{SIGPIPE, rightAway}},
         waitForTheTest,
         whole,
         by(SIGPIPE),
         done},
        {"the display lost", 0, {}, {}, finish, whole, 1, done},
        // A lost display is no signal: the one after it is the first, and the wind-down goes on.
        {"the display lost, SIGTERM",
         0,
         {},
         {{SIGTERM, rightAway}},
         waitForTheTest,
         whole,
         1,
         done},
        {"the display lost, SIGTERM to the program and its group",
         0,
         {},
         {{SIGTERM, rightAway}, {SIGTERM, rightAway}},
         waitForTheTest,
         whole,
         1,
         done},
        {"the display lost, a wind-down that never ends", 0, {}, {}, hang, cut, 1, late},
        // A signal first: the display's loss during the wind-down changes nothing.
        {"SIGTERM, the display lost", 0, {SIGTERM}, {}, loseTheDisplay, whole, by(SIGTERM), done},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ChildEnd end = run(c);
        EXPECT_EQ(end.said, c.said);
        EXPECT_EQ(end.status, c.status);
        // The display's loss said once, before the end, whichever came first.
        const bool losesTheDisplay = c.sent.empty() || c.windDown == WindDown::loseTheDisplay;
        EXPECT_EQ(end.errors, losesTheDisplay ? "the display lost\n" : "");
        // An end seen before the grace counted from the moment the test last saw the signal
        // pending came before the child's own grace; one seen after the grace counted from the
        // moment the test sent the signal came after it.
        if (c.when == Case::early) {
            EXPECT_LT(end.inGrace, EndingSignals::windDownGrace);
        }
        if (c.when == Case::late) {
            EXPECT_GE(end.told, EndingSignals::windDownGrace);
            EXPECT_LT(end.inGrace, std::chrono::seconds(3));
        }
    }
}

// Which signals ask something new of a program told to end: the times are those of the
// senders (timeout's two copies some milliseconds apart on a busy machine, a person's second
// Ctrl+C half a second or more after the first).
TEST(EndingSignalsTest, TheSameSignalAgainWithinAMomentIsTheSameRequest) {
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    using enum EndingSignals::Repeat;
    const nanoseconds firstAt = std::chrono::seconds(100);
    const struct {
        const char *what;
        int first;
        // When the first came, from firstAt; none: it is being taken in at this moment.
        std::optional<milliseconds> firstCame;
        int signal;
        milliseconds cameAfter;
        EndingSignals::Repeat expected;
    } cases[] = {
        {"timeout's copy at once", SIGTERM, milliseconds(0), SIGTERM, milliseconds(0), nothingNew},
        {"timeout's copy on a busy machine", SIGTERM, milliseconds(0), SIGTERM, milliseconds(55),
         nothingNew},
        {"a session's end, to the process and its group", SIGHUP, milliseconds(0), SIGHUP,
         milliseconds(120), nothingNew},
        {"Ctrl+C to a foreground job and its group", SIGINT, milliseconds(0), SIGINT,
         milliseconds(3), nothingNew},
        // Two threads took the copies in at once: the one noted first may be the later.
        {"a copy taken in before the first was noted", SIGTERM, std::nullopt, SIGTERM,
         milliseconds(0), nothingNew},
        {"a copy noted as coming before the first", SIGTERM, milliseconds(2), SIGTERM,
         milliseconds(0), nothingNew},
        {"Ctrl+C again, half a second later", SIGINT, milliseconds(0), SIGINT, milliseconds(500),
         endAtOnce},
        {"kill again, seconds later", SIGTERM, milliseconds(0), SIGTERM, milliseconds(4000),
         endAtOnce},
        {"SIGINT at once after SIGTERM", SIGTERM, milliseconds(0), SIGINT, milliseconds(0),
         endAtOnce},
        {"SIGINT a second after SIGTERM", SIGTERM, milliseconds(0), SIGINT, milliseconds(1000),
         endAtOnce},
        {"SIGHUP while SIGTERM is taken in", SIGTERM, std::nullopt, SIGHUP, milliseconds(0),
         endAtOnce},
        // Every write into a pipe that is gone gives one more.
        {"SIGPIPE after SIGPIPE", SIGPIPE, milliseconds(0), SIGPIPE, milliseconds(3000),
         nothingNew},
        {"SIGPIPE after SIGTERM", SIGTERM, milliseconds(0), SIGPIPE, milliseconds(0), nothingNew},
        {"SIGTERM after SIGPIPE", SIGPIPE, milliseconds(0), SIGTERM, milliseconds(0), endAtOnce},
    };
    for (const auto &c : cases) {
        const std::optional<nanoseconds> first =
            c.firstCame ? std::optional<nanoseconds>(firstAt + *c.firstCame) : std::nullopt;
        EXPECT_EQ(EndingSignals::repeatOf(c.first, first, c.signal, firstAt + c.cameAfter),
                  c.expected)
            << c.what;
    }
}

} // namespace
