// Running other programs from tests: finding one on PATH, running one to its end, running one
// with a deadline, measuring what it took, running one with its standard error kept, and
// running one as a shell's foreground program that the test reads and signals.
#pragma once

#include "tests/support/ChildAsUser.h"
#include "tests/support/ProcessState.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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

// The command run by env(1) with the variables set, a variable without a value removed, for that
// run alone: runs started from several threads at once each get their own, where a
// ScopedEnvironment would change this process's for all of them.
inline std::vector<std::string>
inEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>> &variables,
              const std::vector<std::string> &command) {
    std::vector<std::string> line{findOnPath("env")};
    // env takes its options before the first setting.
    for (const auto &[name, value] : variables) {
        if (!value) {
            line.insert(line.end(), {"-u", name});
        }
    }
    for (const auto &[name, value] : variables) {
        if (value) {
            line.push_back(name + "=" + *value);
        }
    }
    line.insert(line.end(), command.begin(), command.end());
    return line;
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

// Runs the program as runProgram does, ending it at the deadline (in seconds). Given a string
// for them, the lines the program writes to its standard error are kept there, its standard error
// a terminal (so that it writes there what it logs, as at a person's terminal).
inline MeasuredRun runMeasured(std::vector<std::string> arguments, double deadline,
                               std::string *terminalLines = nullptr) {
    std::vector<char *> argv = argumentPointers(arguments);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    int terminal = -1;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (terminalLines != nullptr) {
        char path[128] = {};
        terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0 ||
            ptsname_r(terminal, path, sizeof path) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        } else {
            posix_spawn_file_actions_addopen(&files, STDERR_FILENO, path, O_RDWR | O_NOCTTY, 0);
            fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
        }
    }
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
        if (terminal >= 0) {
            close(terminal);
        }
        return {};
    }
    // What the program writes is read while it runs: a full terminal would stop it.
    const auto readTerminal = [&] {
        char buffer[4096];
        for (ssize_t count; terminal >= 0 && (count = read(terminal, buffer, sizeof buffer)) > 0;) {
            terminalLines->append(buffer, static_cast<std::size_t>(count));
        }
    };
    // The child's descriptor becomes readable when it ends.
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    const auto deadlineAt = start + std::chrono::duration<double>(deadline);
    bool ended = false;
    while (descriptor >= 0 && !ended && std::chrono::steady_clock::now() < deadlineAt) {
        pollfd watched[2] = {{descriptor, POLLIN, 0}, {terminal, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadlineAt - std::chrono::steady_clock::now());
        if (poll(watched, 2, static_cast<int>(std::max<long>(0, left.count()) + 1)) < 0 &&
            errno != EINTR) {
            break;
        }
        readTerminal();
        ended = (watched[0].revents & POLLIN) != 0;
    }
    if (!ended) {
        kill(child, SIGKILL);
    }
    if (descriptor >= 0) {
        close(descriptor);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    readTerminal();
    if (terminal >= 0) {
        close(terminal);
    }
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

// Whether the signal is in a set of the process's that its status in /proc shows, on the line
// named (ShdPnd: pending for the process, SigCgt: caught by a handler of its own).
inline bool inSignalSet(pid_t process, const std::string &set, int signal) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(set + ":", 0) == 0) {
            return ((std::stoull(line.substr(set.size() + 1), nullptr, 16) >> (signal - 1)) & 1) !=
                   0;
        }
    }
    return false;
}

// Whether the process has a handler of its own for the signal.
inline bool catches(pid_t process, int signal) {
    return inSignalSet(process, "SigCgt", signal);
}

// Waits until a signal sent to the process has been taken in: it is no longer pending, so the
// process's handler has run or runs now (for at most the deadline). Whether it was. pendingAt,
// when given, becomes the last moment the signal was seen still pending, if it was seen so: the
// process took it in after that moment (the caller sets it to when the signal went, for a
// signal taken in before the first look).
inline bool waitUntilSignalTakenIn(pid_t process, int signal, std::chrono::seconds deadline,
                                   std::chrono::steady_clock::time_point *pendingAt = nullptr) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const auto looked = std::chrono::steady_clock::now();
        if (!inSignalSet(process, "ShdPnd", signal)) {
            return true;
        }
        if (pendingAt != nullptr) {
            *pendingAt = looked;
        }
        if (looked >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// How a program ended (as runProgram answers; -1 when it did not start or did not end in time)
// and what it wrote to its standard output and its standard error.
struct ProgramEnd {
    int status = -1;
    std::string errors;
    std::string output;
    // Why its program could not start (status 127), as the child reported it.
    std::optional<StartRefusal> refused = std::nullopt;
};

// Limits a program is run under, as a shell's `ulimit` sets them, the user it runs as, and the
// standard streams a shell started it without (none by default).
struct ProgramLimits {
    // A write past that many bytes fails (ulimit -f): SIGXFSZ is at its default action, as a
    // shell leaves it, and the program must take the write as failed with EFBIG itself.
    std::optional<rlim_t> fileSize = std::nullopt;
    // The program may hold descriptors below this number; it starts with 0, 1 and 2 alone.
    std::optional<rlim_t> descriptors = std::nullopt;
    // The bytes its stack may take (ulimit -s): its main thread's, and every thread's that is
    // made without a size of its own.
    std::optional<rlim_t> stack = std::nullopt;
    // Standard streams (0, 1, 2) closed as a shell's `<&-`, `>&-` and `2>&-` close them; what
    // it would have written to them is not kept.
    std::vector<int> closedStreams = {};
    // The program runs as this user (UnusedUser.h), in no group but the user's own id, passing
    // every folder on the way to what it runs (ChildAsUser.h)...
    std::optional<uid_t> user = std::nullopt;
    // ... and may run this many threads and processes of the user's (RLIMIT_NPROC).
    std::optional<rlim_t> tasks = std::nullopt;

    // One limit alone.
    static ProgramLimits ofFileSize(rlim_t bytes) {
        ProgramLimits limits;
        limits.fileSize = bytes;
        return limits;
    }
    static ProgramLimits ofDescriptors(rlim_t count) {
        ProgramLimits limits;
        limits.descriptors = count;
        return limits;
    }
    static ProgramLimits ofStack(rlim_t bytes) {
        ProgramLimits limits;
        limits.stack = bytes;
        return limits;
    }
};

// In a child between fork and exec (async-signal-safe calls only): the limits applied, its
// standard output and error the descriptors. Whether they all were; keptRight, the right to pass
// every folder that a child which became the user kept (ChildAsUser.h), or -1.
inline bool applyInChild(const ProgramLimits &limits, int output, int errors, int &keptRight) {
    if (limits.fileSize) {
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{*limits.fileSize, *limits.fileSize};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.stack) {
        const rlimit limit{*limits.stack, *limits.stack};
        setrlimit(RLIMIT_STACK, &limit);
    }
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    for (const int stream : limits.closedStreams) {
        close(stream);
    }
    if (limits.descriptors) {
        // Whatever the test holds open is not the program's to count.
        close_range(3, ~0U, 0);
        const rlimit limit{*limits.descriptors, *limits.descriptors};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    keptRight = -1;
    if (limits.user && !becomeUser(*limits.user, keptRight)) {
        return false;
    }
    if (limits.tasks) {
        const rlimit limit{*limits.tasks, *limits.tasks};
        return setrlimit(RLIMIT_NPROC, &limit) == 0;
    }
    return true;
}

// Runs `child` in a child process under the limits, its standard output and error kept, and ends
// it when it has not ended by the deadline (a child that blocks fails the test rather than
// hanging it). `child` runs between fork and exec: it execs or ends with _exit, and calls only
// what is safe there. `what` names the child in a failure.
inline ProgramEnd runChildToEnd(const std::function<void()> &child, const ProgramLimits &limits,
                                std::chrono::seconds deadline, const std::string &what) {
    // Pipes, not files: the file size limit must not cut what the program says.
    int output[2];
    int errors[2];
    // What the child says when its exec fails; a successful exec closes it. Read without
    // waiting: a process the child started may hold it still.
    int refusal[2];
    ProgramEnd end;
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0 ||
        pipe2(refusal, O_CLOEXEC | O_NONBLOCK) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return end;
    }
    const pid_t process = fork();
    if (process == 0) {
        int keptRight = -1;
        if (!applyInChild(limits, output[1], errors[1], keptRight)) {
            constexpr char refused[] = "the test's limits could not be applied\n";
            [[maybe_unused]] const ssize_t written = write(errors[1], refused, sizeof refused - 1);
            _exit(126);
        }
        // An exception out of the child ends it as one out of main ends a program, never in
        // the test's own handling (which would run the rest of the tests in the child).
        try {
            child();
        } catch (...) {
            std::terminate();
        }
        // Only an exec that failed comes back.
        const StartRefusal refused{errno, keptRight};
        [[maybe_unused]] const ssize_t written = write(refusal[1], &refused, sizeof refused);
        _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    close(refusal[1]);
    if (process < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close(output[0]);
        close(errors[0]);
        close(refusal[0]);
        return end;
    }
    const auto reading = [](int pipe, std::string &into) {
        return std::thread([pipe, &into] {
            char buffer[4096];
            for (ssize_t count; (count = read(pipe, buffer, sizeof buffer)) > 0;) {
                into.append(buffer, static_cast<std::size_t>(count));
            }
        });
    };
    std::thread outputReader = reading(output[0], end.output);
    std::thread errorsReader = reading(errors[0], end.errors);
    end.status = waitForEnd(process, deadline, what);
    outputReader.join();
    errorsReader.join();
    // The child has ended: its end of the pipe is closed, and what it wrote is there.
    StartRefusal refused;
    if (read(refusal[0], &refused, sizeof refused) == sizeof refused) {
        end.refused = refused;
    }
    close(output[0]);
    close(errors[0]);
    close(refusal[0]);
    return end;
}

// Runs the program with the environment (NAME=value each), under the limits, its standard output
// and error kept, and ends it when it has not ended by the deadline (a program that blocks fails
// the test rather than hanging it). A program that could not start (status 127) has why in its
// errors: the file, and where the way to it was refused.
inline ProgramEnd runProgramToEnd(std::vector<std::string> arguments,
                                  std::vector<std::string> environment, const ProgramLimits &limits,
                                  std::chrono::seconds deadline) {
    std::vector<char *> argv = argumentPointers(arguments);
    std::vector<char *> envp = argumentPointers(environment);
    ProgramEnd end = runChildToEnd([&] { execve(argv[0], argv.data(), envp.data()); }, limits,
                                   deadline, argv[0]);
    if (end.refused) {
        end.errors += whyNotStarted(arguments[0], limits.user, *end.refused);
    }
    return end;
}

// Runs the program as runProgram does, its standard output and error kept, under the limits and
// the deadline as above.
inline ProgramEnd runProgramToEnd(std::vector<std::string> arguments, ProgramLimits limits = {},
                                  std::chrono::seconds deadline = std::chrono::seconds(120)) {
    std::vector<std::string> environment;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    return runProgramToEnd(std::move(arguments), std::move(environment), limits, deadline);
}

// A program started as a shell starts one in the foreground: the signals that end programs at
// their default actions and none of them blocked, whatever this process was given (a test
// runner may ignore SIGINT, and a program keeps an ignored signal ignored). Its standard output
// is a pipe that the test reads while it waits (so the program never blocks on a full pipe,
// unless the test stops reading: waitUntilBlockedOnOutput), its standard error goes to a file.
// Killed, if it still runs, when the holder goes.
class ForegroundProgram {
public:
    // outputCapacity: the bytes its output pipe holds, when not the system's default (a page
    // at least). terminal: the path of a terminal (PseudoTerminal) that the program runs on as
    // the foreground job of a session of its own, the terminal its standard input, so that keys
    // typed there signal it; none: it stays in the test's session.
    ForegroundProgram(std::vector<std::string> arguments, const std::filesystem::path &errors,
                      std::optional<int> outputCapacity = std::nullopt,
                      const std::string &terminal = {}) {
        std::vector<char *> argv = argumentPointers(arguments);
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2: " << std::strerror(errno);
            return;
        }
        if (outputCapacity && fcntl(output[0], F_SETPIPE_SZ, *outputCapacity) < 0) {
            ADD_FAILURE() << "F_SETPIPE_SZ: " << std::strerror(errno);
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            sigaddset(&ending, signal);
        }
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &ending);
        posix_spawnattr_setsigmask(&attributes, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (!terminal.empty()) {
            // A session's leader that opens a terminal (before the program starts) makes it
            // the session's controlling terminal, with the leader's group in the foreground.
            flags |= POSIX_SPAWN_SETSID;
            posix_spawn_file_actions_addopen(&files, STDIN_FILENO, terminal.c_str(), O_RDWR, 0);
        }
        posix_spawnattr_setflags(&attributes, flags);
        const int spawned = posix_spawn(&_pid, argv[0], &files, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        close(output[1]);
        _output = output[0];
        if (spawned != 0) {
            ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(spawned);
            _pid = -1;
            return;
        }
        _ended = static_cast<int>(syscall(SYS_pidfd_open, _pid, 0));
    }
    ~ForegroundProgram() {
        if (_pid > 0 && !_reaped) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        for (const int descriptor : {_output, _ended}) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
    }
    ForegroundProgram(const ForegroundProgram &) = delete;
    ForegroundProgram &operator=(const ForegroundProgram &) = delete;

    pid_t pid() const { return _pid; }
    // What it has written to its standard output so far.
    const std::string &output() const { return _text; }

    // Reads its output until `ready` holds (tested on every piece of output, and every
    // twentieth of a second for what the program does elsewhere, such as files it writes), the
    // program ends or the deadline passes: whether `ready` held.
    bool waitUntil(const std::function<bool()> &ready, std::chrono::seconds deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= end || !readFor(50)) {
                return ready();
            }
        }
        return true;
    }

    // Stops reading its output and closes the pipe, as `| head -3` does after its lines: the
    // program's next write fails (SIGPIPE, or EPIPE where that is ignored).
    void closeOutput() {
        if (_output >= 0) {
            close(_output);
            _output = -1;
        }
        _outputEnded = true;
    }

    // Stops reading its output and waits until the program is blocked writing into it, the
    // pipe full (for at most the deadline): whether it came to that. One of its threads is seen
    // in a write on its standard output twice in a row, a moment apart.
    bool waitUntilBlockedOnOutput(std::chrono::seconds deadline) {
        const std::string threads = "/proc/" + std::to_string(_pid) + "/task";
        const auto writingOutput = [&] {
            std::error_code error;
            for (const auto &thread : std::filesystem::directory_iterator(threads, error)) {
                std::ifstream call(thread.path() / "syscall");
                std::string number;
                std::string descriptor;
                if (call >> number >> descriptor && number == "1" && descriptor == "0x1") {
                    return true;
                }
            }
            return false;
        };
        const auto end = std::chrono::steady_clock::now() + deadline;
        int seen = 0;
        while (seen < 2) {
            seen = writingOutput() ? seen + 1 : 0;
            pollfd ended{_ended, POLLIN, 0};
            if (std::chrono::steady_clock::now() >= end || poll(&ended, 1, 10) != 0) {
                return false;
            }
        }
        return true;
    }

    enum class Output { read, leftUnread };
    // Waits for its end, reading its output meanwhile unless told to leave it (a program blocked
    // on its full output then stays blocked): the raw wait status, or nothing when it has not
    // ended by the deadline (then it is killed, and the test fails naming it).
    std::optional<int> waitForEnd(std::chrono::seconds deadline, Output output = Output::read) {
        if (output == Output::leftUnread) {
            _outputEnded = true;
        }
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (readFor(50)) {
            if (std::chrono::steady_clock::now() >= end) {
                ADD_FAILURE() << "the program did not end within " << deadline.count() << " s\n"
                              << whatTheProcessIsDoing(_pid);
                return std::nullopt;
            }
        }
        int status = 0;
        waitpid(_pid, &status, 0);
        _reaped = true;
        return status;
    }

private:
    // Waits up to the milliseconds for output or the end, and takes what output came: false
    // once the program has ended and all it wrote is read.
    bool readFor(int milliseconds) {
        if (_pid <= 0) {
            return false;
        }
        // A descriptor of -1 is left out of the poll: the output once it has ended.
        pollfd watch[2] = {{_outputEnded ? -1 : _output, POLLIN, 0}, {_ended, POLLIN, 0}};
        if (poll(watch, 2, milliseconds) < 0 && errno != EINTR) {
            return false;
        }
        if ((watch[0].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[4096];
            const ssize_t count = read(_output, buffer, sizeof buffer);
            if (count > 0) {
                _text.append(buffer, static_cast<std::size_t>(count));
                return true;
            }
            _outputEnded = true;
        }
        // Its output is read to the end before its end counts.
        return !(_outputEnded && (watch[1].revents & POLLIN) != 0);
    }

    pid_t _pid = -1;
    int _output = -1;
    int _ended = -1;
    bool _outputEnded = false;
    bool _reaped = false;
    std::string _text;
};

} // namespace testsupport
