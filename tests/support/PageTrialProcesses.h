// The web view's page trials (web-page-trial) running as children of a process, reaped or not:
// what the tests look for to see that a trial runs, and that it has gone. A trial that has said
// what it found ends of itself and is reaped soon after; the process a view starts for its next
// page waits meanwhile.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace testsupport {

// The children of the process, reaped or not, of any of its threads.
inline std::set<pid_t> childrenOf(pid_t process) {
    std::set<pid_t> found;
    std::error_code error;
    const std::filesystem::path tasks =
        std::filesystem::path("/proc") / std::to_string(process) / "task";
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            found.insert(child);
        }
    }
    return found;
}

inline std::set<pid_t> pageTrialsOf(pid_t process = ::getpid()) {
    std::set<pid_t> trials;
    for (const pid_t child : childrenOf(process)) {
        // The program it runs: its executable, which is set before the spawn returns to the
        // parent (its name a moment after; " (deleted)" follows the executable's name when it
        // was rebuilt since). A zombie has no executable left, but its name.
        const std::filesystem::path folder = std::filesystem::path("/proc") / std::to_string(child);
        std::error_code unreadable;
        std::string program =
            std::filesystem::read_symlink(folder / "exe", unreadable).filename().string();
        if (unreadable) {
            std::ifstream(folder / "comm") >> program;
        }
        if (program.starts_with("web-page-trial")) {
            trials.insert(child);
        }
    }
    return trials;
}

// Whether, within the time, every trial of this process but those waiting for views' next pages
// (WebView::nextTrialProcess, 0 for none) has ended and been reaped. A sanitizer's runtime may
// take seconds to give back its shadow memory as the process ends, more on a busy machine.
inline bool onlyWaitingTrialsLeft(const std::set<pid_t> &waiting,
                                  std::chrono::milliseconds within = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        std::set<pid_t> trials = pageTrialsOf();
        for (const pid_t process : waiting) {
            trials.erase(process);
        }
        if (trials.empty()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace testsupport
