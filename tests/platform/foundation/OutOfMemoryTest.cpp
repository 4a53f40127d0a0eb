// Running out of memory, whatever runs out and on whichever thread, ends the program with one
// line and status 1; a crash or an abort that did not come of it stays what it is, however near
// the process is to its limit. Each case runs in a child process of its own with its address
// space limited (the sanitizers' runtimes reserve far more address space than any such limit
// leaves, so this runs in the plain build alone).
#include "platform/foundation/OutOfMemory.h"

#include "tests/support/AddressSpaceRoom.h"
#include "tests/support/FileContents.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::lastMallocBlock;
using testsupport::leaveAddressSpaceRoom;
using testsupport::mallocUntilNone;
using testsupport::megabyte;

// Allocations that are never freed, until the limit is reached.
void allocateWithoutEnd() {
    for (;;) {
        lastMallocBlock = new char[megabyte];
    }
}

// What a library that does not check malloc does when malloc finds no memory: it writes to the
// null it got.
void writeWhereMallocFoundNoMemory() {
    mallocUntilNone();
    *static_cast<volatile char *>(lastMallocBlock) = 1;
}

// An exception that leaves a function that may not throw ends the program in std::terminate.
void throwThroughNoexcept(const std::function<void()> &action) {
    [&action]() noexcept { action(); }();
}

// What a library that does not check malloc and then aborts on what it finds does (a code
// generator that finds no memory).
void abortWhereMallocFoundNoMemory() {
    mallocUntilNone();
    std::abort();
}

// What a code generator does that maps the memory for its code itself and aborts when the
// mapping finds no memory (the renderer's shader compiler).
void abortWhereAMappingFoundNoMemory() {
    // The whole of a process's address space, refused under any limit.
    void *volatile mapping = mmap(nullptr, std::size_t{1} << 47, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    static_cast<void>(mapping);
    std::abort();
}

void writeToNull() {
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

// A write where nothing is mapped, as a wild pointer writes.
void writeThroughAWildPointer() {
    auto *volatile wild = reinterpret_cast<volatile int *>(std::uintptr_t{0xdead0000});
    *wild = 1;
}

// So many elements that no count of bytes holds them (volatile: the compiler sees no product).
volatile std::size_t elementsPastAnySize = SIZE_MAX / 2;

// What code does that asks for more memory than there is and handles the refusal (a picture
// too big for memory): it goes on, asking for memory as it works.
void refuseAndGoOn() {
    // The whole of a process's address space, refused under any limit.
    lastMallocBlock = static_cast<char *>(std::malloc(std::size_t{1} << 47));
    std::string words;
    for (int word = 0; word < 100; ++word) {
        words = words + " word " + std::to_string(word);
    }
    lastMallocBlock = strdup(words.c_str());
}

// The signal sent to this process by another process, as kill(1) sends it; the process waits for
// it.
void sentByAnotherProcess(int signal) {
    if (fork() == 0) {
        kill(getppid(), signal);
        _exit(0);
    }
    for (;;) {
        pause();
    }
}

// A thread made with room for the thread's state but not for its stack.
void makeAThreadWithoutRoomForItsStack() {
    leaveAddressSpaceRoom(std::uint64_t{2} << 20);
    throwThroughNoexcept([] { std::thread([] {}).join(); });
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
        {"a library that aborts where malloc gave nothing", abortWhereMallocFoundNoMemory},
        {"a code generator that aborts where its mapping found no memory",
         abortWhereAMappingFoundNoMemory},
        {"a thread that cannot be made",
         [] {
             mallocUntilNone();
             throwThroughNoexcept([] { std::thread([] {}).join(); });
         }},
        {"a thread whose stack cannot be had", makeAThreadWithoutRoomForItsStack},
        {"a std::bad_alloc that no one catches, with room left",
         [] { throwThroughNoexcept([] { throw std::bad_alloc(); }); }},
    };
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                platform::endWhenOutOfMemory("memory-test");
                leaveAddressSpaceRoom(64 * megabyte);
                c.action();
            },
            testing::ExitedWithCode(1), "^memory-test: out of memory\n$")
            << c.what;
    }
}

// The C library reserves address space for each thread's heap, which keeps a process near its
// limit for its whole run: nearness tells nothing.
TEST(OutOfMemoryTest, ACrashOrAnAbortNotOfRunningOutEndsAsItWouldUnderAnyLimit) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take allocations and faults for themselves";
    }
    const struct {
        const char *what;
        std::function<void()> action;
        int signal;
    } cases[] = {
        {"a write to null", writeToNull, SIGSEGV},
        {"a write through a wild pointer", writeThroughAWildPointer, SIGSEGV},
        {"an abort", [] { std::abort(); }, SIGABRT},
        {"SIGABRT sent", [] { sentByAnotherProcess(SIGABRT); }, SIGABRT},
        {"SIGSEGV sent", [] { sentByAnotherProcess(SIGSEGV); }, SIGSEGV},
        // Whoever sends a signal knows nothing of this process's memory.
        {"SIGABRT sent after malloc found no memory",
         [] {
             leaveAddressSpaceRoom(16 * megabyte);
             mallocUntilNone();
             sentByAnotherProcess(SIGABRT);
         },
         SIGABRT},
        {"an exception that no one catches",
         [] { throwThroughNoexcept([] { throw std::runtime_error("not memory"); }); }, SIGABRT},
        // A refusal handled says nothing of a crash after it.
        {"a write to null after a refusal handled",
         [] {
             refuseAndGoOn();
             writeToNull();
         },
         SIGSEGV},
        {"an abort after a refusal handled",
         [] {
             refuseAndGoOn();
             std::abort();
         },
         SIGABRT},
        {"a wild pointer's write just after malloc found no memory",
         [] {
             leaveAddressSpaceRoom(16 * megabyte);
             mallocUntilNone();
             writeThroughAWildPointer();
         },
         SIGSEGV},
        {"an abort just after another thread's malloc found no memory",
         [] {
             leaveAddressSpaceRoom(16 * megabyte);
             std::thread(mallocUntilNone).join();
             std::abort();
         },
         SIGABRT},
        // A count of bytes past any size is no want of memory.
        {"an abort just after calloc's count overflowed",
         [] {
             lastMallocBlock = static_cast<char *>(std::calloc(elementsPastAnySize, 4));
             std::abort();
         },
         SIGABRT},
    };
    const struct {
        const char *what;
        std::optional<std::uint64_t> room;
    } limits[] = {
        {"", std::nullopt},
        {", far from the limit", 1024 * megabyte},
        {", at the limit", megabyte},
    };
    for (const auto &c : cases) {
        for (const auto &limit : limits) {
            EXPECT_EXIT(
                {
                    platform::endWhenOutOfMemory("memory-test");
                    if (limit.room) {
                        leaveAddressSpaceRoom(*limit.room);
                    }
                    c.action();
                },
                testing::KilledBySignal(c.signal), "")
                << c.what << limit.what;
        }
    }
}

// What a library does that prints a name kept in the record malloc did not give: the name lies
// a few bytes past the null, and the fault comes inside stdio's formatting, on the thread that
// holds standard output's lock, with the start of the line already in the stream's buffer.
void printANameWhereMallocFoundNoMemory() {
    mallocUntilNone();
    const auto *name =
        reinterpret_cast<const char *>(reinterpret_cast<std::uintptr_t>(lastMallocBlock) + 8);
    std::printf("the name: %s\n", name);
}

// A stream of the program's own (fopencookie) whose writing does what such a library does: stdio
// calls it holding the stream's lock.
ssize_t writeLikeALibraryWithoutMemory(void *, const char *, std::size_t) {
    writeWhereMallocFoundNoMemory();
    return -1;
}

// A fault inside stdio, on the thread that holds standard output's lock (which that thread
// takes again: it is recursive), is no reason to write a stream caught halfway through a change,
// nor to run the stream's code that faulted once more: the program ends in its one line, with the
// whole lines printed before, and never in a second fault or a hang.
TEST(OutOfMemoryTest, AFaultInsideStdioEndsInOneLineWithTheWholeLinesPrinted) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take allocations and faults for themselves";
    }
    const struct {
        const char *what;
        void (*action)();
        const char *printed;
    } cases[] = {
        {"a fault in printf's formatting",
         [] {
             std::printf("a whole line\n");
             printANameWhereMallocFoundNoMemory();
         },
         "a whole line\n"},
        {"a fault in the stream's own writing",
         [] {
             stdout = fopencookie(nullptr, "w",
                                  {nullptr, writeLikeALibraryWithoutMemory, nullptr, nullptr});
             std::printf("a whole line\n");
             std::fflush(stdout);
         },
         ""},
    };
    for (const auto &c : cases) {
        const testsupport::TemporaryFolder folder;
        const std::filesystem::path printed = folder.path() / "printed";
        EXPECT_EXIT(
            {
                platform::endWhenOutOfMemory("memory-test");
                std::fflush(stdout);
                dup2(open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
                leaveAddressSpaceRoom(64 * megabyte);
                c.action();
            },
            testing::ExitedWithCode(1), "^memory-test: out of memory\n$")
            << c.what;
        EXPECT_EQ(testsupport::contentsOf(printed), c.printed) << c.what;
    }
}

} // namespace
