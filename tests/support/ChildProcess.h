// Running other programs from tests: finding one on PATH and running one to its end.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace testsupport {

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
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace testsupport
