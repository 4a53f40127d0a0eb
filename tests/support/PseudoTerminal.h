// A terminal that a test types into, as a person types into a terminal emulator: a program that
// runs on it as its session's foreground job (ForegroundProgram, given the terminal's path) is
// signalled by the keys that signal one, Ctrl+C sending SIGINT to its process group. Closed when
// the holder goes.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace testsupport {

class PseudoTerminal {
public:
    // The keys that tell a terminal's foreground job to end.
    static constexpr std::string_view controlC = "\x03";

    PseudoTerminal() : _controller(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        char path[128] = {};
        if (_controller < 0 || grantpt(_controller) != 0 || unlockpt(_controller) != 0 ||
            ptsname_r(_controller, path, sizeof path) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return;
        }
        _path = path;
    }
    ~PseudoTerminal() {
        if (_controller >= 0) {
            close(_controller);
        }
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // What the program opens: /dev/pts/N.
    const std::string &path() const { return _path; }

    // Types the keys, as a person at the terminal: whether they went in.
    bool type(std::string_view keys) const {
        return write(_controller, keys.data(), keys.size()) == ssize_t(keys.size());
    }

private:
    int _controller;
    std::string _path;
};

} // namespace testsupport
