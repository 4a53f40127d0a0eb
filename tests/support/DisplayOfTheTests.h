// A display number of the test's own, for a display that the test plays itself: a socket
// listening at /tmp/.X11-unix/XN (non-blocking), for a number no server uses, held until the
// object goes, when its socket file goes too. Clients that connect to the display reach it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline sockaddr_un unixAddressOf(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

class DisplayOfTheTests {
public:
    DisplayOfTheTests() {
        std::ostringstream sockets;
        sockets << std::ifstream("/proc/net/unix").rdbuf();
        // A number no server uses: neither its socket (in the file system or abstract, which
        // clients try first) nor its lock file is there, and its socket can be made.
        for (int number = 600; number < 1000 && _listener < 0; ++number) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
                sockets.str().find("@" + path + "\n") != std::string::npos) {
                continue;
            }
            const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const sockaddr_un address = unixAddressOf(path);
            if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                listen(listener, 16) == 0) {
                _listener = listener;
                _path = path;
                _display = ":" + std::to_string(number);
            } else {
                close(listener);
            }
        }
    }
    DisplayOfTheTests(const DisplayOfTheTests &) = delete;
    DisplayOfTheTests &operator=(const DisplayOfTheTests &) = delete;
    ~DisplayOfTheTests() {
        if (_listener >= 0) {
            close(_listener);
            std::filesystem::remove(_path);
        }
    }

    // Whether a free number was found.
    bool held() const { return _listener >= 0; }
    // ":N", for the programs to use as DISPLAY.
    const std::string &display() const { return _display; }
    // The listening socket.
    int listener() const { return _listener; }

private:
    int _listener = -1;
    std::string _path;
    std::string _display;
};

} // namespace testsupport
