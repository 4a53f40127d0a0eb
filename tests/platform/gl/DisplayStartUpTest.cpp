// A crash of the main thread while its window starts, once its display has hung up, is the
// display's loss: said once, status 1. So also when the crash comes inside malloc, holding its
// lock, where a handler that asked for memory (or waited for a thread that does) would wait for
// ever. The crash runs in a child: this test program run again, alone, so that every thread of
// it allocates from the one arena whose lock the crash holds.
#include "platform/gl/DisplayStartUp.h"

#include "platform/gl/DisplayConnection.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char *crashingChildVariable = "VORLUND_DISPLAY_START_UP_CRASH";
constexpr const char *holdingTheLock = "holding malloc's lock\n";

std::FILE *standardError = nullptr;

// Called by malloc_stats while it holds the lock of malloc's main arena: once the display has
// hung up, a fault.
ssize_t faultOnceTheDisplayHungUp(void *, const char *, std::size_t size) {
    stderr = standardError;
    (void)!::write(STDOUT_FILENO, holdingTheLock, std::strlen(holdingTheLock));
    platform::DisplayConnection::hungUpWithin(60'000);
    // Both volatile: the compiler can neither see that the pointer is null nor drop the store.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
    return static_cast<ssize_t>(size);
}

[[noreturn]] void crashInsideMallocOnceTheDisplayHungUp() {
    ::mallopt(M_ARENA_MAX, 1);
    if (!platform::DisplayConnection::open()) {
        std::_Exit(2);
    }
    platform::DisplayStartUp startingUp;
    cookie_io_functions_t faulting{};
    faulting.write = &faultOnceTheDisplayHungUp;
    std::FILE *stream = fopencookie(nullptr, "w", faulting);
    std::setvbuf(stream, nullptr, _IONBF, 0);
    standardError = stderr;
    // malloc_stats writes on standard error while it holds each arena's lock.
    stderr = stream;
    ::malloc_stats();
    std::_Exit(3);
}

TEST(DisplayStartUpTest, ACrashInsideMallocOnceTheDisplayHungUpEndsAsItsLoss) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes replace the C library's malloc, whose lock the "
                        "crash is to hold";
    }
    if (std::getenv(crashingChildVariable) != nullptr) {
        crashInsideMallocOnceTheDisplayHungUp();
    }
    testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none,
                                        "640x480x24",
                                        testsupport::VirtualDesktop::Environment::namedOnly);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << desktop.notRunReason();
    }
    const testsupport::TemporaryFolder folder;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const testsupport::ScopedEnvironment environment{{"DISPLAY", desktop.display().c_str()},
                                                     {crashingChildVariable, "1"}};
    testsupport::ForegroundProgram child(
        {self.string(),
         "--gtest_filter=DisplayStartUpTest.ACrashInsideMallocOnceTheDisplayHungUp*"},
        folder.path() / "errors");
    ASSERT_TRUE(
        child.waitUntil([&] { return child.output().find(holdingTheLock) != std::string::npos; },
                        std::chrono::seconds(60)))
        << child.output();
    desktop.endServer();
    const std::optional<int> status = child.waitForEnd(std::chrono::seconds(60));
    std::ostringstream errors;
    errors << std::ifstream(folder.path() / "errors").rdbuf();
    ASSERT_TRUE(status) << "the child did not end\n" << errors.str();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
        << "status " << testsupport::exitCodeOf(*status) << "\n"
        << errors.str();
    EXPECT_EQ(errors.str(), self.filename().string() + ": lost the connection to the display " +
                                desktop.display() + "\n");
}

} // namespace
