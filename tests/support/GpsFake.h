// gpsfake, the GPS daemon fed from an NMEA log, for one test: started on a free port of the
// loopback address, the log replayed over and over, and stopped (with the daemon it runs) when
// the object goes. When gpsfake is not installed, notRunReason() says so, for the test to skip
// with; a gpsfake that does not get ready fails the test, saying what it came to (notRunReason
// then says that too, so that the test goes no further).
//
// Ready means the daemon lists gpsfake's device, not merely that it listens: gpsfake hands the
// device over through a control socket named after its own process id in $TMPDIR, and takes a
// file left there by an earlier run under the same id (a daemon that dropped its root rights
// cannot remove it) for its daemon's socket, so the device never arrives. Each run therefore
// gets a folder of its own for that socket. The daemon's port is one nobody listened on a moment
// before; should another process take it meanwhile (tests elsewhere on the machine bind ports
// all the time), the daemon says it cannot bind it and serves no device there, and it is
// started again on another port. What gpsfake and its daemon say is kept for a failure to tell.
//
// gpsfake hands the device over as soon as the control socket's file exists, and a daemon not
// yet listening on it refuses that unseen: so gpsfake starts the daemon through
// gpsd-listening-first.py, which shows it the socket only once it takes connections.
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/shm.h>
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
        if (findOnPath("gpsfake").empty()) {
            _notRunReason = "no gpsfake (Debian's gpsd-clients)";
            return;
        }
        Start started = Start::portTaken;
        for (int port = 0; port < portsTried && started == Start::portTaken; ++port) {
            started = start(log, cycle);
        }
        if (!_notRunReason.empty()) {
            ADD_FAILURE() << _notRunReason;
        }
    }
    GpsFake(const GpsFake &) = delete;
    GpsFake &operator=(const GpsFake &) = delete;
    ~GpsFake() { stop(); }

    // Empty when the daemon is ready.
    const std::string &notRunReason() const { return _notRunReason; }
    const std::string &port() const { return _port; }

    // A port of the loopback address that nobody listened on a moment ago; -1 when none.
    static int freePort() {
        try {
            return BoundLoopbackSocket().port();
        } catch (const std::runtime_error &) {
            return -1;
        }
    }

private:
    // gpsfake is a Python program that starts the daemon: long enough for both on a busy
    // machine.
    static constexpr auto readyWithin = std::chrono::seconds(120);
    // Ports taken by others meanwhile, one after the other, before the test gives up.
    static constexpr int portsTried = 5;
    // What the daemon says when its port was taken.
    static constexpr const char *portTakenSaying = "can't bind to IPv4 port ";

    enum class Start { ready, portTaken, failed };

    // Starts gpsfake and waits until its daemon lists the device; _pid stays -1 when it did
    // not come that far, and _notRunReason says why.
    Start start(const std::string &log, double cycle) {
        const int port = freePort();
        if (port <= 0) {
            _notRunReason = "no free local port for gpsd";
            return Start::failed;
        }
        _port = std::to_string(port);
        _folder = std::make_unique<TemporaryFolder>();
        std::string cycleText = std::to_string(cycle);
        std::vector<std::string> arguments = {"gpsfake", "-q", "-P", _port, "-c", cycleText, log};
        std::vector<char *> argv = argumentPointers(arguments);
        std::string folderSetting = "TMPDIR=" + _folder->path().string();
        std::string daemonSetting = "GPSD_HOME=" + daemonHome().string();
        std::vector<char *> environment;
        for (char **variable = environ; *variable != nullptr; ++variable) {
            if (std::strncmp(*variable, "TMPDIR=", 7) != 0 &&
                std::strncmp(*variable, "GPSD_HOME=", 10) != 0) {
                environment.push_back(*variable);
            }
        }
        environment.push_back(folderSetting.data());
        environment.push_back(daemonSetting.data());
        environment.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its own process group, so that the daemon it starts goes with it.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string said = (_folder->path() / "said").string();
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, said.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        const int spawned =
            posix_spawnp(&_pid, "gpsfake", &files, &attributes, argv.data(), environment.data());
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            _pid = -1;
            _notRunReason = std::string("gpsfake cannot be started: ") + std::strerror(spawned);
            return Start::failed;
        }
        const bool ready = waitUntilReady(port);
        std::ostringstream saying;
        saying << std::ifstream(said).rdbuf();
        const bool portTaken = saying.str().find(portTakenSaying) != std::string::npos;
        if (ready) {
            _notRunReason.clear();
            return Start::ready;
        }
        _notRunReason = (portTaken ? "the port of gpsfake's daemon was taken meanwhile, " +
                                         std::to_string(portsTried) + " times; the last time: "
                                   : std::string()) +
                        (_pid > 0 ? "gpsfake's daemon did not list its device on port " + _port +
                                        " within " + std::to_string(readyWithin.count()) + " s"
                                  : "gpsfake ended (" + _ended + ") before its daemon on port " +
                                        _port + " listed its device") +
                        "; gpsfake and its daemon said: " + saying.str();
        stop();
        return portTaken ? Start::portTaken : Start::failed;
    }

    // A folder of the run's own holding gpsd-listening-first.py as "gpsd", where gpsfake looks
    // first (a folder in GPSD_HOME; the checkout's own path may hold a ":", which parts it).
    std::filesystem::path daemonHome() const {
        const std::filesystem::path home = _folder->path() / "gpsd-home";
        std::filesystem::create_directory(home);
        std::filesystem::copy_file(VORLUND_SOURCE_DIR "/tests/support/gpsd-listening-first.py",
                                   home / "gpsd");
        std::filesystem::permissions(home / "gpsd", std::filesystem::perms::owner_all);
        return home;
    }

    // Asks the group to end, and ends it after five seconds when it has not; then removes what
    // the daemon could not remove once it had given up its root rights.
    void stop() {
        if (_pid > 0) {
            kill(-_pid, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (waitpid(_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(-_pid, SIGKILL);
                    waitpid(_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            _pid = -1;
        }
        if (!_port.empty()) {
            // gpsfake gives the daemon the shared-memory key 0x4770<port>.
            const int segment = shmget(static_cast<key_t>(0x47700000 | std::stoi(_port)), 0, 0);
            if (segment >= 0) {
                shmctl(segment, IPC_RMID, nullptr);
            }
        }
        _folder.reset();
    }

    // True once the daemon on the port lists a device; false when gpsfake ends, its daemon says
    // the port was taken, or the time is up.
    bool waitUntilReady(int port) {
        const auto deadline = std::chrono::steady_clock::now() + readyWithin;
        const std::filesystem::path said = _folder->path() / "said";
        while (std::chrono::steady_clock::now() < deadline) {
            std::ostringstream saying;
            saying << std::ifstream(said).rdbuf();
            if (saying.str().find(portTakenSaying) != std::string::npos) {
                return false;
            }
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1; // gpsfake gave up
                _ended = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                           : "signal " + std::to_string(WTERMSIG(status));
                return false;
            }
            if (listsDevice(port)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Asks the daemon for its devices; true when the answer names one.
    static bool listsDevice(int port) {
        const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = BoundLoopbackSocket::loopback(port);
        std::string answer;
        if (connection >= 0 && connect(connection, reinterpret_cast<const sockaddr *>(&address),
                                       sizeof address) == 0) {
            static constexpr char question[] = "?DEVICES;\n";
            if (send(connection, question, sizeof question - 1, MSG_NOSIGNAL) ==
                static_cast<ssize_t>(sizeof question - 1)) {
                // The daemon greets with its version, then answers with one DEVICES line.
                pollfd readable{connection, POLLIN, 0};
                while (answer.find("\"class\":\"DEVICES\"") == std::string::npos ||
                       answer.back() != '\n') {
                    char buffer[1024];
                    if (poll(&readable, 1, 2000) <= 0) {
                        break;
                    }
                    const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
                    if (count <= 0) {
                        break;
                    }
                    answer.append(buffer, static_cast<size_t>(count));
                }
            }
        }
        if (connection >= 0) {
            close(connection);
        }
        return answer.find("\"path\":") != std::string::npos;
    }

    std::unique_ptr<TemporaryFolder> _folder; // holds gpsfake's control socket
    pid_t _pid = -1;
    std::string _port;
    std::string _notRunReason;
    // How gpsfake ended, when it gave up before it was ready.
    std::string _ended;
};

} // namespace testsupport
