// Running other programs from tests: finding one on PATH, running one to its end, running one
// with a deadline, measuring what it took, and running one with its standard error kept.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace testsupport {

// The arguments as posix_spawn and execv take them: pointers into the strings, then a null.
inline std::vector<char *> argumentPointers(std::vector<std::string> &arguments) {
    std::vector<char *> pointers;
    for (std::string &argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A wait status as the tests speak of it: the exit code, or 128 + the signal that ended it.
inline int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The executable of that name in a folder of PATH, or empty.
inline std::string findOnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Runs the program (arguments[0], a path) with the arguments and this process's environment
// and waits for it: its exit code, 128 + the signal that ended it, or -1 when it did not start.
// meanwhile, when given, is called over and over while the program runs (to pump events).
inline int runProgram(std::vector<std::string> arguments,
                      const std::function<void()> &meanwhile = nullptr) {
    std::vector<char *> argv = argumentPointers(arguments);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
        return -1;
    }
    int status = 0;
    while (meanwhile && waitpid(child, &status, WNOHANG) == 0) {
        meanwhile();
    }
    if (!meanwhile) {
        waitpid(child, &status, 0);
    }
    return exitCodeOf(status);
}

struct MeasuredRun {
    // As runProgram's; 128 + SIGKILL when the deadline ended the program.
    int status = -1;
    // The most memory it held at once, and how long it ran.
    long maximumResidentKiB = 0;
    double seconds = 0;
};

// Runs the program as runProgram does, ending it at the deadline (in seconds).
inline MeasuredRun runMeasured(std::vector<std::string> arguments, double deadline) {
    std::vector<char *> argv = argumentPointers(arguments);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
        return {};
    }
    // The child's descriptor becomes readable when it ends.
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd ended{descriptor, POLLIN, 0};
    if (descriptor < 0 || poll(&ended, 1, static_cast<int>(deadline * 1000)) != 1) {
        kill(child, SIGKILL);
    }
    if (descriptor >= 0) {
        close(descriptor);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return {exitCodeOf(status), usage.ru_maxrss, elapsed()};
}

// Waits for the child process to end: its exit code, 128 + the signal that ended it, or -1 when
// it has not ended by the deadline (then it is killed, and the test fails naming it).
inline int waitForEnd(pid_t child, std::chrono::seconds deadline, const std::string &what) {
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd watch{ended, POLLIN, 0};
    const bool inTime =
        ended >= 0 && poll(&watch, 1, static_cast<int>(deadline.count() * 1000)) == 1;
    if (!inTime) {
        ADD_FAILURE() << what << " did not end within " << deadline.count() << " s";
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (ended >= 0) {
        close(ended);
    }
    if (!inTime) {
        return -1;
    }
    return exitCodeOf(status);
}

// How a program ended (as runProgram answers; -1 when it did not start or did not end in time)
// and what it wrote to its standard error.
struct ProgramEnd {
    int status = -1;
    std::string errors;
};

// Limits a program is run under (none by default).
struct ProgramLimits {
    // A write past that many bytes fails with EFBIG as on a full disk (SIGXFSZ is ignored).
    std::optional<rlim_t> fileSize;
    // The program may hold descriptors below this number; it starts with 0, 1 and 2 alone.
    std::optional<rlim_t> descriptors;
};

// Runs the program as runProgram does, its standard error kept, and ends it when it has not ended
// by the deadline (a program that blocks fails the test rather than hanging it).
inline ProgramEnd runProgramToEnd(std::vector<std::string> arguments, ProgramLimits limits = {},
                                  std::chrono::seconds deadline = std::chrono::seconds(120)) {
    std::vector<char *> argv = argumentPointers(arguments);
    // A pipe, not a file: the file size limit must not cut what the program says.
    int errors[2];
    ProgramEnd end;
    if (pipe2(errors, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return end;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        if (limits.fileSize) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*limits.fileSize, *limits.fileSize};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        dup2(errors[1], STDERR_FILENO);
        if (limits.descriptors) {
            // Whatever the test holds open is not the program's to count.
            close_range(3, ~0U, 0);
            const rlimit limit{*limits.descriptors, *limits.descriptors};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(errors[1]);
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close(errors[0]);
        return end;
    }
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t count; (count = read(errors[0], buffer, sizeof buffer)) > 0;) {
            end.errors.append(buffer, static_cast<std::size_t>(count));
        }
    });
    end.status = waitForEnd(child, deadline, argv[0]);
    reader.join();
    close(errors[0]);
    return end;
}

} // namespace testsupport
