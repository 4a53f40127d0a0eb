#include "platform/crash/CrashReporter.h"

#include "platform/foundation/OutOfMemory.h"
#include "tests/support/AddressSpaceRoom.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/mman.h>
#include <sys/resource.h>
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

[[gnu::noinline]] void throwBadAlloc() {
    throw std::bad_alloc();
}

// An exception that leaves a function that may not throw ends the program in std::terminate.
void throwBadAllocThroughNoexcept() noexcept {
    throwBadAlloc();
}

// Limits of a crash's files, and what it says.
struct CrashFiles {
    // A write past that many bytes fails (EFBIG) as on a full disk.
    std::optional<rlim_t> sizeLimit;
    // Where what the child writes on its standard error goes (a pipe: no file it could not
    // write), when not to the test's.
    std::string *errors = nullptr;
};

// Runs the crash in a child process and returns its wait status.
int crashInChild(Setting setting, Crash crash, const std::filesystem::path &folder,
                 const CrashFiles &files = {}) {
    int errors[2] = {-1, -1};
    if (files.errors && pipe(errors) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return -1;
    }
    const pid_t child = fork();
    if (child != 0) {
        if (files.errors) {
            close(errors[1]);
            char buffer[4096];
            for (ssize_t count; (count = read(errors[0], buffer, sizeof buffer)) > 0;) {
                files.errors->append(buffer, std::size_t(count));
            }
            close(errors[0]);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    if (files.errors) {
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        close(errors[1]);
    }
    if (files.sizeLimit) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*files.sizeLimit, *files.sizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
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
        EXPECT_TRUE(written[0].ends_with("\nend of report\n")) << written[0];
    }
}

// A report that the disk cannot hold whole (here a limit of the file's size, which fails the
// write as a full disk does) is removed rather than left cut, and the crashing process says so
// on its standard error, with the cause; it still ends as it would have.
TEST(CrashReporterTest, AReportTheDiskCannotHoldIsRemovedAndSaid) {
    for (const rlim_t limit : {10, 400}) {
        SCOPED_TRACE(limit);
        testsupport::TemporaryFolder folder;
        const std::filesystem::path crashes = folder.path() / "crashes";
        std::string said;
        const int status =
            crashInChild(Setting::enabled, Crash::nullDereference, crashes, {limit, &said});
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        EXPECT_TRUE(reports(crashes).empty());
        const std::regex line(std::string(program_invocation_short_name) + ": crash report " +
                              crashes.string() +
                              "/crash-[0-9]+-[0-9]+\\.txt not written: File too large\n");
        EXPECT_TRUE(std::regex_match(said, line)) << said;
    }
}

// A mapping of huge pages, which the kernel refuses wherever none are reserved (and under the
// limit whatever is reserved), and the ordinary mapping its caller falls back to, which it has.
void mapOrdinaryPagesInPlaceOfHugePages() {
    void *volatile mapping = mmap(nullptr, 2 * testsupport::megabyte, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB, -1, 0);
    if (mapping == MAP_FAILED) {
        mapping =
            mmap(nullptr, 64 * 1024, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
}

// A mapping that finds no memory: the whole of a process's address space, refused under any
// limit.
void mapMoreThanThereIs() {
    void *volatile mapping = mmap(nullptr, std::size_t{1} << 47, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    static_cast<void>(mapping);
}

// Crash reports take the crash signals and std::terminate over from the handlers that end a
// program out of memory, which the program installs first thing. An exception known to come of
// running out still ends it as out of memory, with no report. A crash only taken for running out
// (a fault through a null just after the thread's allocation found no memory) ends it so too,
// but leaves its report: it may be a crash of the program's own. Any other crash is reported and
// keeps its signal, also at the limit of the program's memory, also just after an allocation
// found none, and also after a refusal its caller falls back from (huge pages).
TEST(CrashReporterTest, ACrashTakenForRunningOutOfMemoryKeepsItsReport) {
    if (testsupport::sanitizedBuild) {
        GTEST_SKIP() << "the sanitizers' runtimes take allocations and faults for themselves";
    }
    const struct {
        const char *what;
        void (*crash)();
        // Its signal, or 0: it ends as out of memory.
        int signal;
        // What the report gives as the cause; null: no report.
        const char *cause;
    } cases[] = {
        {"a library that writes where malloc gave nothing",
         [] {
             testsupport::mallocUntilNone();
             *static_cast<volatile char *>(testsupport::lastMallocBlock) = 1;
         },
         0,
         "cause: SIGSEGV (invalid memory access) 11, just after an allocation of its thread found "
         "no memory: ended as out of memory\n"},
        {"a write to null just after a mapping found no memory",
         [] {
             mapMoreThanThereIs();
             writeThroughNull();
         },
         0, "cause: SIGSEGV (invalid memory access) 11, just after an allocation"},
        {"a std::bad_alloc that no one catches", throwBadAllocThroughNoexcept, 0, nullptr},
        {"a write to null at the limit", writeThroughNull, SIGSEGV, "cause: SIGSEGV"},
        {"an abort at the limit", [] { std::abort(); }, SIGABRT, "cause: SIGABRT"},
        {"a write to null just after huge pages were refused and ordinary ones had",
         [] {
             mapOrdinaryPagesInPlaceOfHugePages();
             writeThroughNull();
         },
         SIGSEGV, "cause: SIGSEGV (invalid memory access) 11\n"},
        // Neither comes of a null that malloc gave.
        {"an illegal instruction just after malloc found no memory",
         [] {
             testsupport::mallocUntilNone();
             __builtin_trap();
         },
         SIGILL, "cause: SIGILL"},
        {"a division by zero just after malloc found no memory",
         [] {
             testsupport::mallocUntilNone();
             // Both volatile: the compiler can neither see the zero nor work the quotient out.
             volatile int dividend = 1;
             volatile int zero = 0;
             volatile int quotient = dividend / zero;
             (void)quotient;
         },
         SIGFPE, "cause: SIGFPE"},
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
        } else {
            EXPECT_EXIT(crash(), testing::KilledBySignal(c.signal), "");
        }
        const std::vector<std::string> written = reports(crashes);
        if (c.cause == nullptr) {
            EXPECT_TRUE(written.empty());
            continue;
        }
        EXPECT_EQ(written.size(), 1u);
        for (const std::string &report : written) {
            EXPECT_NE(report.find(c.cause), std::string::npos) << report;
            EXPECT_TRUE(report.ends_with("\nend of report\n")) << report;
        }
    }
}

TEST(CrashReporterTest, ReportsLiveUnderTheXdgStateFolder) {
    testsupport::ScopedEnvironment state{{"XDG_STATE_HOME", "/state"}};
    EXPECT_EQ(CrashReporter::folderForApplication("magnetometer"),
              std::filesystem::path("/state/magnetometer/crashes"));
}

} // namespace
