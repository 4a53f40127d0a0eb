// posix_spawnp with the process's environment; the child gets /dev/null as its input so that a
// helper never waits for the program's terminal, and no signal blocked (the program's threads
// keep the ending signals blocked for the one that takes them: EndingSignals), so that Ctrl+C
// and a session's end reach it as they reach any program. SIGXFSZ, which the program ignores
// for itself, comes to the child as the program was given it (ProcessSurroundings).
#include "platform/desktop/ProcessLauncher.h"

#include "platform/foundation/ProcessSurroundings.h"
#include "platform/foundation/ThreadStart.h"
#include "platform/log/SystemLog.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char **environ;

namespace platform {

ProcessLauncher::~ProcessLauncher() {
    std::unique_lock lock(_waitersMutex);
    _waiterLeft.wait(lock, [this] { return _running.empty(); });
    // Each finished waiter has joined the one before it before it ended.
    std::thread last = std::move(_lastFinished);
    lock.unlock();
    if (last.joinable()) {
        last.join();
    }
}

void ProcessLauncher::launch(const std::vector<std::string> &arguments, Completion completion) {
    if (arguments.empty()) {
        fail(std::move(completion));
        return;
    }
    const auto answer = std::make_shared<Completion>(std::move(completion));
    // The waiter starts before the program: a program that nobody waits for would never give
    // its answer. It is told the program's process, or -1 when the program did not start.
    std::promise<pid_t> started;
    {
        // The waiter is told where it is kept; it looks only once it holds the lock, which is
        // after it has been stored there.
        std::lock_guard lock(_waitersMutex);
        const Waiter waiter = _running.emplace(_running.end());
        Outcome<std::thread> thread = startThread(
            "the thread that waits for " + arguments[0],
            [this, waiter, answer, child = started.get_future(), program = arguments[0]]() mutable {
                wait(waiter, child.get(), program, std::move(*answer));
            });
        if (!thread) {
            _running.erase(waiter);
            systemLog(LogLevel::warning, "%s", thread.error().c_str());
            fail(std::move(*answer));
            return;
        }
        *waiter = std::move(thread).value();
    }

    std::vector<char *> argv;
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (ProcessSurroundings::ignoresFileSizeSignalItself()) {
        sigaddset(&defaults, SIGXFSZ);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        systemLog(LogLevel::warning, "cannot start %s: %s", argv[0], std::strerror(error));
        child = -1;
    }
    started.set_value(child);
}

void ProcessLauncher::wait(Waiter waiter, pid_t child, const std::string &program,
                           Completion completion) {
    if (child < 0) {
        finish(waiter, std::move(completion), false);
        return;
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    const bool succeeded = waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The one line that says why a hand-off failed; the caller tells the user.
    if (waited != child) {
        systemLog(LogLevel::warning, "%s: cannot wait for it: %s", program.c_str(),
                  std::strerror(errno));
    } else if (WIFSIGNALED(status)) {
        systemLog(LogLevel::warning, "%s ended by signal %d", program.c_str(), WTERMSIG(status));
    } else if (!succeeded) {
        systemLog(LogLevel::warning, "%s ended with exit status %d", program.c_str(),
                  WEXITSTATUS(status));
    }
    finish(waiter, std::move(completion), succeeded);
}

void ProcessLauncher::finish(Waiter waiter, Completion completion, bool succeeded) {
    std::thread before;
    {
        std::lock_guard lock(_waitersMutex);
        before = std::exchange(_lastFinished, std::move(*waiter));
        _running.erase(waiter);
        _waiterLeft.notify_all();
    }
    // It has no more to do than join the one before it and post its answer: a moment.
    if (before.joinable()) {
        before.join();
    }
    // Posted last, so that the caller who has its answer finds this thread the only one kept;
    // the destructor waits for it all the same, as it joins the last.
    _post([completion = std::move(completion), succeeded] { completion(succeeded); });
}

std::size_t ProcessLauncher::keptWaiters() const {
    std::lock_guard lock(_waitersMutex);
    return _running.size() + (_lastFinished.joinable() ? 1 : 0);
}

void ProcessLauncher::fail(Completion completion) {
    _post([completion = std::move(completion)] { completion(false); });
}

bool ProcessLauncher::isOnPath(std::string_view program) {
    const char *path = std::getenv("PATH");
    if (!path || program.empty() || program.find('/') != std::string_view::npos) {
        return false;
    }
    std::string_view rest = path;
    while (true) {
        const auto colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        if (folder.empty()) {
            folder = "."; // an empty entry means the current folder
        }
        const std::string candidate = folder + "/" + std::string(program);
        struct stat status;
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        rest = rest.substr(colon + 1);
    }
}

} // namespace platform
