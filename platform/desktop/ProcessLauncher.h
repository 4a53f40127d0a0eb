// Starts helper programs of the desktop (xdg-email, xdg-open) and tells the caller, on the
// thread it chooses (the main thread), whether each finished with status 0. Programs are found
// on PATH and given their arguments as a vector: no shell ever reads them. A thread per running
// program waits for it, so the caller's thread never blocks.
#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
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
    // Waits for the programs still running (their completions are posted all the same).
    ~ProcessLauncher();
    ProcessLauncher(const ProcessLauncher &) = delete;
    ProcessLauncher &operator=(const ProcessLauncher &) = delete;

    // arguments[0] names the program. A program that cannot be started completes with false.
    void launch(const std::vector<std::string> &arguments, Completion completion);

    // Completes with false without starting anything: for work refused before a launch.
    void fail(Completion completion);

    // Whether PATH names an executable file of this name.
    static bool isOnPath(std::string_view program);

private:
    Poster _post;
    std::mutex _waitersMutex;
    std::list<std::thread> _waiters;
};

} // namespace platform
