// Runs tests/support/LocalTestServer.py as a child process on 127.0.0.1 for the network tests,
// and makes the certificates its TLS mode serves (openssl req, at test time). The server ends
// when the object goes (its standard input closes) or its own lifetime runs out.
#pragma once

#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace testsupport {

class LocalTestServer {
public:
    // The script's arguments: the mode and its options ("http", "--tls", certificate, key).
    explicit LocalTestServer(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {VORLUND_PYTHON, VORLUND_SOURCE_DIR "/tests/support/LocalTestServer.py"});
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipes for the test server");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::vector<char *> argv = argumentPointers(arguments);
        const int spawned =
            posix_spawnp(&_process, VORLUND_PYTHON, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        _input = input[1];
        if (spawned != 0) {
            ::close(output[0]);
            throw std::runtime_error("cannot start the test server");
        }
        _port = readPort(output[0]);
        ::close(output[0]);
    }
    LocalTestServer(const LocalTestServer &) = delete;
    LocalTestServer &operator=(const LocalTestServer &) = delete;
    ~LocalTestServer() {
        ::close(_input);
        // The server leaves when its input closes; one that does not is ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(_process, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(_process, SIGKILL);
                ::waitpid(_process, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int port() const { return _port; }
    std::string url(const std::string &path, const char *scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    // The port the server says once it listens: Python's start takes a while on a busy machine.
    static int readPort(int descriptor) {
        std::string line;
        pollfd ready{descriptor, POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&ready, 1, 120'000) > 0) {
            char buffer[64];
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            line.append(buffer, static_cast<size_t>(count));
        }
        const int port = std::atoi(line.c_str());
        if (port <= 0) {
            throw std::runtime_error("the test server gave no port within two minutes, but \"" +
                                     line + "\"");
        }
        return port;
    }

    pid_t _process = -1;
    int _input = -1;
    int _port = 0;
};

// The requests the "files" mode answered, one "GET <path> <status>" each, from its --log file.
inline std::vector<std::string> loggedRequests(const std::filesystem::path &log) {
    std::ifstream file(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A self-signed certificate and its key for the names of subjectAltName ("IP:127.0.0.1",
// "DNS:elsewhere.invalid"), in the folder; it serves as its own authority.
struct TestCertificate {
    TestCertificate(const std::filesystem::path &folder, const std::string &name,
                    const std::string &subjectAltName)
        : certificate(folder / (name + ".pem")), key(folder / (name + "-key.pem")) {
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=" +
            name + " -addext subjectAltName=" + subjectAltName + " -keyout '" + key.string() +
            "' -out '" + certificate.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("openssl cannot make the test certificate");
        }
    }

    std::filesystem::path certificate;
    std::filesystem::path key;
};

} // namespace testsupport
