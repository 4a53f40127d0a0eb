// gpsfake, the GPS daemon fed from an NMEA log, for one test: started on a free port of the
// loopback address, the log replayed over and over, and stopped (with the daemon it runs) when
// the object goes. When gpsfake cannot run, notRunReason() says why, for the test to skip with.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace testsupport {

class GpsFake {
public:
    static constexpr const char *host = "127.0.0.1";

    // One sentence every `cycle` seconds.
    explicit GpsFake(const std::string &log, double cycle = 0.05) {
        const int port = freePort();
        if (port <= 0) {
            _notRunReason = "no free local port for gpsd";
            return;
        }
        _port = std::to_string(port);
        std::string cycleText = std::to_string(cycle);
        std::vector<std::string> arguments = {"gpsfake", "-q", "-P", _port, "-c", cycleText, log};
        std::vector<char *> argv;
        for (std::string &argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its own process group, so that the daemon it starts goes with it.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&_pid, "gpsfake", &files, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            _pid = -1;
            _notRunReason = std::string("gpsfake cannot be started: ") + std::strerror(spawned);
            return;
        }
        if (!waitUntilListening(port)) {
            _notRunReason = "gpsfake's daemon did not listen on port " + _port + " within 15 s";
        }
    }
    GpsFake(const GpsFake &) = delete;
    GpsFake &operator=(const GpsFake &) = delete;
    // Asks the group to end, and ends it after five seconds when it has not.
    ~GpsFake() {
        if (_pid <= 0) {
            return;
        }
        kill(-_pid, SIGTERM);
        int status = 0;
        for (int waited = 0; waitpid(_pid, &status, WNOHANG) == 0; ++waited) {
            if (waited == 100) {
                kill(-_pid, SIGKILL);
                waitpid(_pid, &status, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Empty when the daemon listens.
    const std::string &notRunReason() const { return _notRunReason; }
    const std::string &port() const { return _port; }

    // A port of the loopback address that nobody listened on a moment ago; -1 when none.
    static int freePort() {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        if (probe >= 0) {
            close(probe);
        }
        return port;
    }

private:
    bool waitUntilListening(int port) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1; // gpsfake gave up
                return false;
            }
            const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool connected =
                connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
            close(probe);
            if (connected) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    pid_t _pid = -1;
    std::string _port;
    std::string _notRunReason;
};

} // namespace testsupport
