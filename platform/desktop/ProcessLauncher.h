// Starts helper programs of the desktop (xdg-email, xdg-open) and tells the caller, on the
// thread it chooses (the main thread), whether each finished with status 0. Programs are found
// on PATH and given their arguments as a vector: no shell ever reads them. A thread per running
// program waits for it, so the caller's thread never blocks. A thread's stack stays mapped until
// it is joined, so each waiter that finishes joins the one that finished before it: a session of
// a thousand hand-offs keeps what a session of one does, a single finished thread. A launcher
// never destroyed (the process's own) leaves a program still running at the process's end to go
// on alone; its waiter ends with the process.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace platform {

class ProcessLauncher {
public:
    // Runs a block on the caller's thread of choice; the shell passes its main run loop's post.
    using Poster = std::function<void(std::function<void()>)>;
    // Told true when the program ran and exited with status 0, else false.
    using Completion = std::function<void(bool succeeded)>;

    explicit ProcessLauncher(Poster post) : _post(std::move(post)) {}
    // Waits for the programs still running (their completions are posted all the same) and
    // joins every thread.
    ~ProcessLauncher();
    ProcessLauncher(const ProcessLauncher &) = delete;
    ProcessLauncher &operator=(const ProcessLauncher &) = delete;

    // arguments[0] names the program. A program that cannot be started, or whose waiting
    // thread the system refuses (ThreadStart.h: then the program is not started), completes
    // with false.
    void launch(const std::vector<std::string> &arguments, Completion completion);

    // Completes with false without starting anything: for work refused before a launch.
    void fail(Completion completion);

    // Whether PATH names an executable file of this name.
    static bool isOnPath(std::string_view program);

    // The waiting threads not joined yet: one for each program still running, and the last to
    // have finished.
    std::size_t keptWaiters() const;

private:
    using Waiter = std::list<std::thread>::iterator;
    // On the waiter's own thread: waits for the program's process (-1: the program did not
    // start), says why it failed if it did, and finishes.
    void wait(Waiter waiter, pid_t child, const std::string &program, Completion completion);
    // Called on the waiter's own thread once its program has ended.
    void finish(Waiter waiter, Completion completion, bool succeeded);

    Poster _post;
    mutable std::mutex _waitersMutex;
    // Told as a waiter leaves _running.
    std::condition_variable _waiterLeft;
    std::list<std::thread> _running;
    // The next waiter to finish joins it, or the destructor does.
    std::thread _lastFinished;
};

} // namespace platform
