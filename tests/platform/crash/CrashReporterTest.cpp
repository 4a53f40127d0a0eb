#include "platform/crash/CrashReporter.h"

#include "platform/foundation/OutOfMemory.h"
#include "tests/support/AddressSpaceRoom.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::CrashReporter;

namespace {

enum class Setting { enabled, optedOut, notEnabled };
enum class Crash { uncaughtException, nullDereference };

// The exception handler installed before reporting: its exit status proves it was reached.
[[noreturn]] void earlierHandler() {
    _exit(42);
}

__attribute__((no_sanitize("undefined"), noinline)) void writeThroughNull() {
    // Both volatile: the compiler can neither see that the pointer is null nor drop the store.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

// Runs the crash in a child process and returns its wait status.
int crashInChild(Setting setting, Crash crash, const std::filesystem::path &folder) {
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    std::set_terminate(&earlierHandler);
    if (setting != Setting::notEnabled) {
        CrashReporter::enable("crash-test-app", folder);
        CrashReporter::setOptedOut(setting == Setting::optedOut);
    }
    if (crash == Crash::uncaughtException) {
        std::thread([] { throw std::logic_error("needle lost"); }).join();
    } else {
        writeThroughNull();
    }
    _exit(0);
}

std::vector<std::string> reports(const std::filesystem::path &folder) {
    std::vector<std::string> texts;
    std::error_code code;
    for (const auto &entry : std::filesystem::directory_iterator(folder, code)) {
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        texts.push_back(text.str());
    }
    return texts;
}

TEST(CrashReporterTest, EachCrashLeavesOneReportUnlessReportingIsOffOrOptedOut) {
    struct Case {
        Setting setting;
        Crash crash;
        const char *cause; // null: no report
    };
    const Case cases[] = {
        {Setting::enabled, Crash::uncaughtException, "cause: uncaught exception: needle lost\n"},
        {Setting::enabled, Crash::nullDereference, "cause: SIGSEGV"},
        {Setting::optedOut, Crash::uncaughtException, nullptr},
        {Setting::optedOut, Crash::nullDereference, nullptr},
        {Setting::notEnabled, Crash::uncaughtException, nullptr},
        {Setting::notEnabled, Crash::nullDereference, nullptr},
    };
    for (const Case &c : cases) {
        testsupport::TemporaryFolder folder;
        const std::filesystem::path crashes = folder.path() / "crashes";
        const int status = crashInChild(c.setting, c.crash, crashes);
        const std::string name = std::to_string(static_cast<int>(c.setting)) + "/" +
                                 std::to_string(static_cast<int>(c.crash));
        if (c.crash == Crash::uncaughtException) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42)
                << name << ": the earlier handler still gets the exception; status " << status;
        } else if (c.setting != Setting::notEnabled) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV)
                << name << ": the process still ends by its signal; status " << status;
        } else {
            // Without reporting, a sanitizer's own handler may end the process its way.
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        }
        const std::vector<std::string> written = reports(crashes);
        if (!c.cause) {
            EXPECT_TRUE(written.empty()) << name;
            continue;
        }
        ASSERT_EQ(written.size(), 1u) << name;
        EXPECT_NE(written[0].find("application: crash-test-app\n"), std::string::npos) << name;
        EXPECT_NE(written[0].find(c.cause), std::string::npos) << name << "\n" << written[0];
        EXPECT_NE(written[0].find("backtrace:\n"), std::string::npos) << name;
        EXPECT_GT(std::count(written[0].begin(), written[0].end(), '\n'), 6) << written[0];
    }
}

// Crash reports take the crash signals over from the handler that ends a program out of memory,
// which the program installs first thing: a crash that came of running out still ends it as out
// of memory, with no report; any other is reported and keeps its signal, also at the limit of
// the program's memory.
TEST(CrashReporterTest, ACrashOfRunningOutOfMemoryIsNoneToReport) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take allocations and faults for themselves";
    }
    const struct {
        const char *what;
        void (*crash)();
        // Its signal, or 0: it ends as out of memory.
        int signal;
    } cases[] = {
        {"a library that writes where malloc gave nothing",
         [] {
             testsupport::mallocUntilNone();
             *static_cast<volatile char *>(testsupport::lastMallocBlock) = 1;
         },
         0},
        {"a write to null at the limit", writeThroughNull, SIGSEGV},
        {"an abort at the limit", [] { std::abort(); }, SIGABRT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TemporaryFolder folder;
        const std::filesystem::path crashes = folder.path() / "crashes";
        const auto crash = [&] {
            platform::endWhenOutOfMemory("crash-test");
            CrashReporter::enable("crash-test-app", crashes);
            testsupport::leaveAddressSpaceRoom(testsupport::megabyte);
            c.crash();
        };
        if (c.signal == 0) {
            EXPECT_EXIT(crash(), testing::ExitedWithCode(1), "^crash-test: out of memory\n$");
            EXPECT_TRUE(reports(crashes).empty());
        } else {
            EXPECT_EXIT(crash(), testing::KilledBySignal(c.signal), "");
            const std::vector<std::string> written = reports(crashes);
            ASSERT_EQ(written.size(), 1u);
            EXPECT_NE(written[0].find(std::string("cause: SIG") + sigabbrev_np(c.signal)),
                      std::string::npos)
                << written[0];
        }
    }
}

TEST(CrashReporterTest, ReportsLiveUnderTheXdgStateFolder) {
    testsupport::ScopedEnvironment state{{"XDG_STATE_HOME", "/state"}};
    EXPECT_EQ(CrashReporter::folderForApplication("magnetometer"),
              std::filesystem::path("/state/magnetometer/crashes"));
}

} // namespace
