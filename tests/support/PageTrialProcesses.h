// The web view's page trials (web-page-trial) running as children of a process, reaped or not:
// what the tests look for to see that a trial runs, and that it has gone.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace testsupport {

inline std::set<pid_t> pageTrialsOf(pid_t process = ::getpid()) {
    std::set<pid_t> trials;
    std::error_code error;
    const std::filesystem::path tasks =
        std::filesystem::path("/proc") / std::to_string(process) / "task";
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            std::string name;
            std::ifstream(std::filesystem::path("/proc") / std::to_string(child) / "comm") >> name;
            if (name == "web-page-trial") {
                trials.insert(child);
            }
        }
    }
    return trials;
}

} // namespace testsupport
