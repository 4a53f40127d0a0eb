// A stand-in for the GPS daemon on a free port of the loopback address, for tests of what a
// daemon may send that gpsfake never does: it takes one client, answers its watch request with
// the given report lines (JSON, one a line) and then keeps the connection open, silent, until
// the object goes.
#pragma once

#include "tests/support/LoopbackPorts.h"

#include <cstdint>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class FakeGpsDaemon {
public:
    static constexpr const char *host = "127.0.0.1";

    explicit FakeGpsDaemon(std::vector<std::string> reports) : _reports(std::move(reports)) {
        if (::listen(_listener.descriptor(), 1) != 0) {
            throw std::runtime_error("cannot listen on a loopback port");
        }
        _thread = std::thread([this] { serve(); });
    }
    FakeGpsDaemon(const FakeGpsDaemon &) = delete;
    FakeGpsDaemon &operator=(const FakeGpsDaemon &) = delete;
    ~FakeGpsDaemon() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(_quit, &one, sizeof one);
        _thread.join();
        ::close(_quit);
    }

    std::string port() const { return std::to_string(_listener.port()); }

private:
    // Waits for the descriptor to be readable; false when the object goes first.
    bool waitFor(int descriptor) {
        pollfd watched[2] = {{descriptor, POLLIN, 0}, {_quit, POLLIN, 0}};
        while (::poll(watched, 2, -1) < 0) {
        }
        return (watched[1].revents & POLLIN) == 0;
    }

    void serve() {
        if (!waitFor(_listener.descriptor())) {
            return;
        }
        const int client = ::accept4(_listener.descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        // The client's watch request comes first, as a daemon expects it.
        char request[512];
        if (waitFor(client) && ::recv(client, request, sizeof request, 0) > 0) {
            std::string text;
            for (const std::string &report : _reports) {
                text += report + "\n";
            }
            [[maybe_unused]] const ssize_t sent =
                ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
            waitFor(-1); // silent until the end; a negative descriptor is never ready
        }
        ::close(client);
    }

    BoundLoopbackSocket _listener;
    const std::vector<std::string> _reports;
    const int _quit = ::eventfd(0, EFD_CLOEXEC);
    std::thread _thread;
};

} // namespace testsupport
