// Running out of memory, whatever runs out and on whichever thread, ends the program with one
// line and status 1; a crash or an abort far from any limit stays what it is. Each case runs in
// a child process of its own with its address space limited (the sanitizers' runtimes reserve
// far more address space than any such limit leaves, so this runs in the plain build alone).
#include "platform/foundation/OutOfMemory.h"

#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Limits the address space to what the process has mapped and `room` more.
void leaveRoom(std::uint64_t room) {
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * std::uint64_t(sysconf(_SC_PAGESIZE)) + room;
    setrlimit(RLIMIT_AS, &limit);
}

constexpr std::uint64_t megabyte = 1 << 20;

// Where each allocation goes, so that none can be left out as unused.
char *volatile lastBlock = nullptr;

// Allocations that are never freed, until the limit is reached.
void allocateWithoutEnd() {
    for (;;) {
        lastBlock = new char[megabyte];
    }
}

// Takes memory from malloc, never freed, until malloc finds none.
void mallocUntilNone() {
    do {
        lastBlock = static_cast<char *>(std::malloc(megabyte));
    } while (lastBlock != nullptr);
}

// What a library that does not check malloc does when malloc finds no memory: it writes to the
// null it got.
void writeWhereMallocFoundNoMemory() {
    mallocUntilNone();
    *static_cast<volatile char *>(lastBlock) = 1;
}

void writeToNull() {
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

// An exception that leaves a function that may not throw ends the program in std::terminate.
void throwThroughNoexcept(const std::function<void()> &action) {
    [&action]() noexcept { action(); }();
}

TEST(OutOfMemoryTest, RunningOutOfMemoryEndsTheProgramWithOneLineAndStatus1) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take allocations and faults for themselves";
    }
    const struct {
        const char *what;
        std::function<void()> action;
    } cases[] = {
        {"an allocation on the main thread", [] { allocateWithoutEnd(); }},
        {"an allocation on a thread of its own", [] { std::thread(allocateWithoutEnd).join(); }},
        {"a library that writes where malloc gave nothing", writeWhereMallocFoundNoMemory},
        {"a thread that cannot be made",
         [] {
             mallocUntilNone();
             throwThroughNoexcept([] { std::thread([] {}).join(); });
         }},
        {"a std::bad_alloc that no one catches, with room left",
         [] { throwThroughNoexcept([] { throw std::bad_alloc(); }); }},
    };
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                platform::endWhenOutOfMemory("memory-test");
                leaveRoom(64 * megabyte);
                c.action();
            },
            testing::ExitedWithCode(1), "^memory-test: out of memory\n$")
            << c.what;
    }
}

TEST(OutOfMemoryTest, ACrashOrAnAbortFarFromAnyLimitEndsAsItWould) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take allocations and faults for themselves";
    }
    const struct {
        const char *what;
        std::function<void()> action;
        int signal;
    } cases[] = {
        {"a write to null", writeToNull, SIGSEGV},
        {"an abort", [] { std::abort(); }, SIGABRT},
        {"an exception that no one catches",
         [] { throwThroughNoexcept([] { throw std::runtime_error("not memory"); }); }, SIGABRT},
    };
    for (const auto &c : cases) {
        for (const bool limited : {false, true}) {
            EXPECT_EXIT(
                {
                    platform::endWhenOutOfMemory("memory-test");
                    if (limited) {
                        leaveRoom(1024 * megabyte);
                    }
                    c.action();
                },
                testing::KilledBySignal(c.signal), "")
                << c.what << (limited ? ", under a limit" : "");
        }
    }
}

} // namespace
