// A stand-in for the GPS daemon on a free port of the loopback address, for tests of what a
// daemon may send that gpsfake never does, and of a daemon that comes and goes on one port: it
// answers a client's watch request with the given report lines (JSON, one a line) and then keeps
// the connection open, silent, until the object goes or the test hangs up on that client.
//
// A daemon started later refuses connections (its port bound, not listening) until it starts.
// After a hang-up it serves the next client only once told to serve again; meanwhile the system
// takes that client's connection, which hears nothing, as from a daemon still starting.
#pragma once

#include "tests/support/LoopbackPorts.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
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

    enum class Start { now, later };

    explicit FakeGpsDaemon(std::vector<std::string> reports, Start start = Start::now)
        : _reports(std::move(reports)) {
        _thread = std::thread([this] { serve(); });
        if (start == Start::now) {
            this->start();
        }
    }
    FakeGpsDaemon(const FakeGpsDaemon &) = delete;
    FakeGpsDaemon &operator=(const FakeGpsDaemon &) = delete;
    ~FakeGpsDaemon() {
        {
            std::lock_guard lock(_mutex);
            _quit = true;
        }
        _changed.notify_all();
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(_quitFd, &one, sizeof one);
        _thread.join();
        ::close(_quitFd);
    }

    std::string port() const { return std::to_string(_listener.port()); }

    // Listens, and serves the first client; once only.
    void start() {
        if (::listen(_listener.descriptor(), 1) != 0) {
            throw std::runtime_error("cannot listen on a loopback port");
        }
        serveAgain();
    }
    // Closes the connection to the client served (or to the next, once it is served).
    void hangUp() {
        {
            std::lock_guard lock(_mutex);
            _hangUp = true;
        }
        _changed.notify_all();
    }
    // Serves the next client, after a hang-up.
    void serveAgain() {
        {
            std::lock_guard lock(_mutex);
            ++_clientsToServe;
        }
        _changed.notify_all();
    }

private:
    // Waits for the descriptor to be readable; false when the object goes first.
    bool waitFor(int descriptor) {
        pollfd watched[2] = {{descriptor, POLLIN, 0}, {_quitFd, POLLIN, 0}};
        while (::poll(watched, 2, -1) < 0) {
        }
        return (watched[1].revents & POLLIN) == 0;
    }
    // Waits until the test allows the step; false when the object goes first.
    template <class Allowed> bool waitUntil(Allowed allowed) {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] { return _quit || allowed(); });
        return !_quit;
    }

    void serve() {
        while (waitUntil([this] { return _clientsToServe > 0; })) {
            if (!waitFor(_listener.descriptor())) {
                return;
            }
            const int client = ::accept4(_listener.descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue; // gone before it was taken
            }
            // The client's watch request comes first, as a daemon expects it.
            char request[512];
            if (!waitFor(client)) {
                ::close(client);
                return;
            }
            if (::recv(client, request, sizeof request, 0) <= 0) {
                ::close(client); // gone before it asked: the next one is served instead
                continue;
            }
            {
                std::lock_guard lock(_mutex);
                --_clientsToServe;
            }
            std::string text;
            for (const std::string &report : _reports) {
                text += report + "\n";
            }
            [[maybe_unused]] const ssize_t sent =
                ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
            // Silent until the hang-up or the end.
            const bool hungUp = waitUntil([this] { return _hangUp; });
            ::close(client);
            if (!hungUp) {
                return;
            }
            std::lock_guard lock(_mutex);
            _hangUp = false;
        }
    }

    BoundLoopbackSocket _listener;
    const std::vector<std::string> _reports;
    const int _quitFd = ::eventfd(0, EFD_CLOEXEC);

    std::mutex _mutex;
    std::condition_variable _changed;
    int _clientsToServe = 0;
    bool _hangUp = false;
    bool _quit = false;

    std::thread _thread;
};

} // namespace testsupport
