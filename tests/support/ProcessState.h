// A process's state as /proc gives it: the letter for a test to wait on, and, for the failure
// that names a process that should have ended, what it is doing: each thread's state and where
// it waits in the kernel, which processes its sockets lead to (an X server, a daemon), and each
// thread's stack when gdb is there. A failure met once on a busy machine then says where the
// program stood.
#pragma once

#include "tests/support/CommandOutput.h"

#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace testsupport {

// The state of the process, or of a thread by its id, as its /proc stat gives it ('R' running,
// 'S' asleep, 'T' stopped, 'Z' ended and not yet waited for, ...), or 0 when there is none.
inline char processState(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which is in parentheses and may hold either itself.
    const std::size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '\0';
}

namespace processstate {

inline std::string textOf(const std::filesystem::path &file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

inline std::string firstLineOf(const std::filesystem::path &file) {
    const std::string text = textOf(file);
    return text.substr(0, text.find('\n'));
}

// The inodes of the process's sockets, as the links of its descriptors name them
// ("socket:[123]").
inline std::set<std::string> socketInodes(pid_t pid) {
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto &descriptor :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(descriptor.path(), error).string();
        if (!error && target.starts_with("socket:[") && target.ends_with("]")) {
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    return inodes;
}

// The process's command line, its arguments parted by spaces.
inline std::string commandLineOf(const std::string &pid) {
    std::string line = textOf("/proc/" + pid + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// For each of the process's local sockets, the address its far end has and the process that
// holds that end (as ss tells them).
inline std::string farEndsOfSockets(pid_t pid) {
    const std::set<std::string> inodes = socketInodes(pid);
    std::string lines;
    std::istringstream sockets(inodes.empty() ? "" : commandOutput("ss -xpn"));
    for (std::string line; std::getline(sockets, line);) {
        std::istringstream fields(line);
        std::string netid, connection, received, sent, local, localPort, peer, peerPort;
        if (!(fields >> netid >> connection >> received >> sent >> local >> localPort >> peer >>
              peerPort) ||
            inodes.count(peerPort) == 0) {
            continue;
        }
        lines += "  its socket " + peerPort + " leads to " + local;
        if (const std::size_t at = line.find("pid="); at != std::string::npos) {
            const std::string holder = line.substr(at + 4, line.find(',', at) - at - 4);
            lines += ", held by process " + holder + ": " + commandLineOf(holder);
        }
        lines += "\n";
    }
    return lines;
}

} // namespace processstate

// What the process is doing, in lines for a failure's message.
inline std::string whatTheProcessIsDoing(pid_t pid) {
    namespace fs = std::filesystem;
    using namespace processstate;
    const fs::path process = "/proc/" + std::to_string(pid);
    std::string state =
        "process " + std::to_string(pid) + " (" + firstLineOf(process / "comm") + "):\n";
    std::error_code error;
    for (const auto &thread : fs::directory_iterator(process / "task", error)) {
        const std::string id = thread.path().filename().string();
        state += "  thread " + id + " (" + firstLineOf(thread.path() / "comm") + ") state " +
                 std::string(1, processState(static_cast<pid_t>(std::stoi(id)))) + ", waiting in " +
                 firstLineOf(thread.path() / "wchan") + ", system call " +
                 firstLineOf(thread.path() / "syscall") + "\n";
        // The kernel's stack, readable only with the privilege to see it.
        state += textOf(thread.path() / "stack");
    }
    state += farEndsOfSockets(pid);
    return state + commandOutput("command -v gdb >/dev/null && timeout 60 gdb -batch -nx -p " +
                                 std::to_string(pid) +
                                 " -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)'");
}

} // namespace testsupport
