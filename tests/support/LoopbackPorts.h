// Ports on 127.0.0.1 that misbehave on purpose, for the network tests: one that refuses every
// connection, and one whose listener's backlog is full, so that a connection stays in progress.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A TCP socket bound to a free loopback port, and that port.
class BoundLoopbackSocket {
public:
    BoundLoopbackSocket() : _socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::getsockname(_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a loopback port");
        }
        _port = ntohs(address.sin_port);
    }
    BoundLoopbackSocket(const BoundLoopbackSocket &) = delete;
    BoundLoopbackSocket &operator=(const BoundLoopbackSocket &) = delete;
    ~BoundLoopbackSocket() { ::close(_socket); }

    int port() const { return _port; }
    int descriptor() const { return _socket; }

    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

private:
    int _socket;
    int _port = 0;
};

// Bound but not listening: connections are refused.
using RefusingPort = BoundLoopbackSocket;

// Listening with a backlog that a few unaccepted connections fill.
class FullListener {
public:
    FullListener() {
        if (::listen(_listener.descriptor(), 0) != 0) {
            throw std::runtime_error("cannot listen on a loopback port");
        }
        for (int i = 0; i < 4; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const sockaddr_in address = BoundLoopbackSocket::loopback(_listener.port());
            ::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            _clients.push_back(client);
        }
    }
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;
    ~FullListener() {
        for (int client : _clients) {
            ::close(client);
        }
    }

    int port() const { return _listener.port(); }

private:
    BoundLoopbackSocket _listener;
    std::vector<int> _clients;
};

} // namespace testsupport
