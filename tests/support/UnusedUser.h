// A user of the test's own for its child processes, for what a program does under a limit of the
// user's threads and processes (`ulimit -u`, RLIMIT_NPROC). The limit counts every thread of
// every process of the user on the machine, and binds no process of root's: a test child must
// become another user, and one that nothing else runs as, for the count to be the child's own.
// The user is an id from 64000 to 64999 (no account of the system's) that no process runs as,
// claimed for the object's life by an abstract socket of its name, so that tests running at once
// take different ones and a test that dies leaves no claim behind. A child becomes the user, under
// its limit, by ProgramLimits (ChildProcess.h).
//
// Changing users needs root: notRunReason() says so elsewhere, for the test to skip with.
#pragma once

#include "tests/support/ChildProcess.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

class UnusedUser {
public:
    static constexpr uid_t first = 64000;
    static constexpr uid_t count = 1000;

    UnusedUser() {
        for (uid_t step = 0; step < count; ++step) {
            const uid_t candidate = first + (uid_t(getpid()) + step) % count;
            if (claim(candidate) && !runsAProcess(candidate)) {
                _id = candidate;
                return;
            }
            release();
        }
        throw std::runtime_error("no user id from 64000 to 64999 is free");
    }
    UnusedUser(const UnusedUser &) = delete;
    UnusedUser &operator=(const UnusedUser &) = delete;
    ~UnusedUser() { release(); }

    uid_t id() const { return _id; }

    // Why a test cannot run its children as another user, or nothing when it can.
    static std::optional<std::string> notRunReason() {
        if (geteuid() != 0) {
            return std::string("a child becomes another user only when the test runs as root");
        }
        return std::nullopt;
    }

    // The folder and everything in it become the user's, for a child to write there.
    void own(const std::filesystem::path &folder) const {
        std::filesystem::recursive_directory_iterator entries(folder);
        if (lchown(folder.c_str(), _id, _id) != 0) {
            throw std::runtime_error("cannot give " + folder.string() + " to the test's user");
        }
        for (const auto &entry : entries) {
            if (lchown(entry.path().c_str(), _id, _id) != 0) {
                throw std::runtime_error("cannot give " + entry.path().string() +
                                         " to the test's user");
            }
        }
    }

    // Runs `work` in a child process of the test as the user, allowed `tasks` threads and
    // processes, the child itself the first: with 1, the system refuses the child every thread
    // it asks for. The child ends with the status `work` gives; how it ended and what it wrote on
    // standard error come back.
    ProgramEnd run(const std::function<int()> &work, rlim_t tasks = 1) const {
        return runChildToEnd([&] { _exit(work()); }, {.user = _id, .tasks = tasks},
                             std::chrono::seconds(120), "the child run as another user");
    }

private:
    // Whether a process of the machine has the user as its real user.
    static bool runsAProcess(uid_t user) {
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream status(entry.path() / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("Uid:", 0) == 0) {
                    if (std::strtoul(line.c_str() + 4, nullptr, 10) == user) {
                        return true;
                    }
                    break;
                }
            }
        }
        return false;
    }

    // Binds the abstract socket of the user's id; false when another test holds it.
    bool claim(uid_t user) {
        _claim = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "vorlund-test-user-" + std::to_string(user);
        // A leading NUL makes the name abstract: no file, gone with the socket.
        name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        return _claim >= 0 &&
               bind(_claim, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    }

    void release() {
        if (_claim >= 0) {
            close(_claim);
            _claim = -1;
        }
    }

    uid_t _id = 0;
    int _claim = -1;
};

} // namespace testsupport
