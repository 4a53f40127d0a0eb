// Tests of what a limit of processes does (ulimit -u, RLIMIT_NPROC) run themselves again in a
// child process of an unprivileged user: the kernel holds root to no such limit. A child of root
// takes a user id that no process has, so that the processes its user has are its own (no other
// test's come and go meanwhile); a child of another user stays that user.
//
//   if (!testsupport::isUnprivilegedChild()) {
//       testsupport::runTestAsUnprivilegedUser();   // in the parent: the child's result
//       return;
//   }
//   {
//       testsupport::ScopedProcessLimit limit(testsupport::tasksOfThisUser());
//       ... no process or thread can start here ...
//   }
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TestAgainInChild.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr const char *unprivilegedChildVariable = "VORLUND_UNPRIVILEGED_CHILD";

inline bool isUnprivilegedChild() {
    return std::getenv(unprivilegedChildVariable) != nullptr;
}

// In the parent: runs this test program again with only the current test, in the child role, as
// an unprivileged user, and expects it to succeed; what the child said shows when it did not.
inline void runTestAsUnprivilegedUser() {
    std::vector<std::string> arguments = currentTestAgain();
    std::vector<std::string> environment{std::string(unprivilegedChildVariable) + "=1"};
    for (char **variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    ProgramLimits limits;
    if (::getuid() == 0) {
        // Far above the ids of people and of the system's users, and this test's own.
        limits.user = 1'000'000'000 + static_cast<uid_t>(::getpid());
    }
    const ProgramEnd end = runProgramToEnd(std::move(arguments), std::move(environment), limits,
                                           std::chrono::seconds(600));
    EXPECT_EQ(end.status, 0) << "the test as an unprivileged user:\n" << end.output << end.errors;
}

// The processes and threads of this process's user (its real user id), as the kernel counts
// them against the user's limit: those not yet waited for included.
inline rlim_t tasksOfThisUser() {
    const std::string user = std::to_string(::getuid());
    rlim_t tasks = 0;
    std::error_code error;
    for (const auto &process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) {
            continue;
        }
        std::error_code gone;
        for (const auto &task :
             std::filesystem::directory_iterator(process.path() / "task", gone)) {
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("Uid:", 0) == 0) {
                    std::string real;
                    std::istringstream(line.substr(4)) >> real;
                    tasks += real == user ? 1 : 0;
                    break;
                }
            }
        }
    }
    return tasks;
}

// Lowers this process's limit of processes (its soft limit: the hard one stays, so that it can
// come back) for a scope. The processes it starts meanwhile take the lowered limit with them.
class ScopedProcessLimit {
public:
    explicit ScopedProcessLimit(rlim_t processes) {
        EXPECT_EQ(getrlimit(RLIMIT_NPROC, &_former), 0);
        const rlimit limit{processes, _former.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_NPROC, &limit), 0) << std::strerror(errno);
    }
    ScopedProcessLimit(const ScopedProcessLimit &) = delete;
    ScopedProcessLimit &operator=(const ScopedProcessLimit &) = delete;
    ~ScopedProcessLimit() { setrlimit(RLIMIT_NPROC, &_former); }

private:
    rlimit _former{};
};

} // namespace testsupport
