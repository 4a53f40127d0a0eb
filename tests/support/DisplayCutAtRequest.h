// A display in front of a test's X server whose connections break, as the server's end breaks
// them, at the moment a client sends a request of a chosen kind: in the middle of what a
// program was asking the server, a moment a test cannot choose by ending the server. Programs
// started on display() reach the server through it. Once armed (cutAt), the first such request
// from any client closes every connection, and the request never reaches the server; or
// (refuseThenCutAt) the server refuses it as one naming a window that has gone, and every
// connection closes once the client has read the refusal, as when a display's windows go a
// moment before the display does; or (refuseAt) the server refuses it and nothing else
// happens. What the connections pass besides bytes (the descriptors of
// shared memory) goes along with the bytes it came with; each direction is queued, so that
// neither side waits on the other.
//
// It passes connections on to that server alone, the one that served the display when the
// object was made. A server frees its number as it ends, and the next server started on the
// machine may take it at once (Xvfb takes the lowest free number): a client that connects once
// the server has gone finds its connection closed, as a server's end closes those it had not
// taken yet, and never reaches a server that took the number since; the display then refuses
// connections, as a number without a server does. Its own number stays the test's while the
// object lives, so that a display that went stays gone for the programs started on it.
#pragma once

#include "tests/support/DisplayOfTheTests.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class DisplayCutAtRequest {
public:
    // serverDisplay: ":N", a local X server's display.
    explicit DisplayCutAtRequest(const std::string &serverDisplay)
        : _serverPath("/tmp/.X11-unix/X" + serverDisplay.substr(1)) {
        if (const int server = connectToServer(); server >= 0) {
            _server = serverOf(server);
            close(server);
        }
        if (_server <= 0) {
            ADD_FAILURE() << "no server on " << serverDisplay << " to put a display in front of";
            return;
        }
        if (pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            ADD_FAILURE() << "no pipe for the display's thread: " << std::strerror(errno);
            return;
        }
        if (!_own.held()) {
            ADD_FAILURE() << "no free display number for a display in front of " << serverDisplay;
            return;
        }
        _thread = std::thread([this] { relay(); });
    }
    DisplayCutAtRequest(const DisplayCutAtRequest &) = delete;
    DisplayCutAtRequest &operator=(const DisplayCutAtRequest &) = delete;
    ~DisplayCutAtRequest() {
        if (_thread.joinable()) {
            _stop = true;
            [[maybe_unused]] const ssize_t written = write(_wake[1], "x", 1);
            _thread.join();
        }
        cutAll();
        for (const int end : _wake) {
            if (end >= 0) {
                close(end);
            }
        }
    }

    // ":N", for the programs to use as DISPLAY.
    const std::string &display() const { return _own.display(); }
    // From now on the first request with that major opcode breaks every connection.
    void cutAt(std::uint8_t opcode) { arm(opcode, Arming::cut); }
    // From now on the first request with that major opcode, one that names a window in its
    // first field (GetProperty, ChangeProperty, GetGeometry...), reaches the server naming none,
    // which refuses it (BadWindow) as it refuses one naming a window gone; every connection
    // breaks as soon as the client has read the refusal.
    void refuseThenCutAt(std::uint8_t opcode) { arm(opcode, Arming::refuseThenCut); }
    // The same refusal, and the connections go on.
    void refuseAt(std::uint8_t opcode) { arm(opcode, Arming::refuse); }
    // Whether a request broke the connections.
    bool cut() const { return _cut; }
    // Whether a refusal has been passed on to its client.
    bool refused() const { return _refused; }

private:
    enum class Arming { cut, refuseThenCut, refuse };

    void arm(std::uint8_t opcode, Arming how) {
        _opcode = opcode;
        _how = how;
        _armed = true;
    }

    // What goes one way: the bytes, and the descriptors that came with them.
    struct Queue {
        std::string bytes;
        std::vector<int> descriptors;
    };
    struct Connection {
        int client = -1;
        int server = -1;
        // The client's bytes not yet read through as whole requests.
        std::string fromClient;
        std::vector<int> descriptorsFromClient;
        // The server's not yet read through as whole messages.
        Queue fromServer;
        Queue toServer;
        Queue toClient;
        bool setUp = false;
        bool serverSetUp = false;
        bool littleEndian = true;
        // The sequence number of the client's last request (the server numbers them so, and
        // answers with the low 16 bits).
        std::uint16_t sequence = 0;
        // The request refused, by its number, once it has been sent.
        std::optional<std::uint16_t> refused;
        // The refusal before a cut is queued for the client, and nothing after it.
        bool refusalQueued = false;
    };

    void relay() {
        while (!_stop) {
            std::vector<pollfd> watched{{_serverGone ? -1 : _own.listener(), POLLIN, 0},
                                        {_wake[0], POLLIN, 0}};
            // Nothing tells when a client has read what it was sent: while a refusal waits to
            // be read, the relay looks again every millisecond.
            bool refusalUnread = false;
            for (const Connection &connection : _connections) {
                refusalUnread = refusalUnread || connection.refusalQueued;
                watched.push_back(
                    {connection.client,
                     static_cast<short>(POLLIN | (connection.toClient.bytes.empty() ? 0 : POLLOUT)),
                     0});
                watched.push_back(
                    {connection.server,
                     static_cast<short>(POLLIN | (connection.toServer.bytes.empty() ? 0 : POLLOUT)),
                     0});
            }
            if (poll(watched.data(), watched.size(), refusalUnread ? 1 : -1) < 0 &&
                errno != EINTR) {
                return;
            }
            if ((watched[0].revents & POLLIN) != 0) {
                accept();
            }
            std::size_t index = 2;
            for (auto connection = _connections.begin(); connection != _connections.end();) {
                const short client = index < watched.size() ? watched[index].revents : 0;
                const short server = index + 1 < watched.size() ? watched[index + 1].revents : 0;
                index += 2;
                if (!serve(*connection, client, server)) {
                    closeConnection(*connection);
                    connection = _connections.erase(connection);
                } else {
                    ++connection;
                }
                if (_cut) {
                    cutAll();
                    return;
                }
            }
        }
    }

    void accept() {
        const int client =
            ::accept4(_own.listener(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            return;
        }
        const int server = connectToServer();
        if (server >= 0 && serverOf(server) == _server) {
            fcntl(server, F_SETFL, fcntl(server, F_GETFL) | O_NONBLOCK);
            Connection connection;
            connection.client = client;
            connection.server = server;
            _connections.push_back(std::move(connection));
            return;
        }
        const bool gone = server >= 0 || errno == ECONNREFUSED || errno == ENOENT;
        if (server >= 0) {
            close(server);
        }
        if (gone) {
            goneWithTheServer();
        }
        close(client);
    }

    // The server has gone, or another has its number: the display goes as the server did, its
    // connections closed first and those it never took after them, and from then on it
    // refuses connections as a number without a server does.
    void goneWithTheServer() {
        cutAll();
        _serverGone = true;
        shutdown(_own.listener(), SHUT_RD);
        for (int waiting = -1;
             (waiting = ::accept4(_own.listener(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            close(waiting);
        }
    }

    // A connection to whatever server has the number now, or -1 (errno saying why).
    int connectToServer() const {
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = unixAddressOf(_serverPath);
        if (connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            const int error = errno;
            close(server);
            errno = error;
            return -1;
        }
        return server;
    }

    // The process that listens at the other end of the connection.
    static pid_t serverOf(int connection) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
                   ? credentials.pid
                   : -1;
    }

    // Reads what came, passes on the client's whole requests (or cuts at the one armed for) and
    // writes what is queued: false once either side has gone.
    bool serve(Connection &connection, short client, short server) {
        if ((client & (POLLIN | POLLHUP | POLLERR)) != 0) {
            Queue read;
            if (!receive(connection.client, read)) {
                return false;
            }
            connection.fromClient += read.bytes;
            connection.descriptorsFromClient.insert(connection.descriptorsFromClient.end(),
                                                    read.descriptors.begin(),
                                                    read.descriptors.end());
            if (!passRequests(connection)) {
                return true; // cut: the caller closes everything
            }
        }
        if ((server & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (!receive(connection.server, connection.fromServer)) {
                return false;
            }
            passMessages(connection);
        }
        const bool sent = send(connection.server, connection.toServer) &&
                          send(connection.client, connection.toClient);
        // Cut once the client has read the refusal: a hang-up that came with it would be seen
        // first, and the refusal never read (XCB takes a hang-up for the connection's end
        // without reading what came before it).
        if (connection.refusalQueued && connection.toClient.bytes.empty() &&
            unread(connection.client) == 0) {
            _cut = true;
        }
        return sent;
    }

    // Moves the client's whole requests to the server's queue; false (the connections cut)
    // at the request armed for.
    bool passRequests(Connection &connection) {
        std::string &bytes = connection.fromClient;
        for (;;) {
            std::size_t length = 0;
            if (!connection.setUp) {
                // The connection's set-up: byte order, versions, then the lengths of the
                // authorisation's name and data, each padded to four bytes.
                if (bytes.size() < 12) {
                    return true;
                }
                connection.littleEndian = bytes[0] == 'l';
                length = 12 + padded(read16(bytes, 6, connection)) +
                         padded(read16(bytes, 8, connection));
            } else {
                // A request: its opcode, a byte, its length in words; a length of 0 is followed
                // by the length as a whole word (BIG-REQUESTS).
                if (bytes.size() < 4) {
                    return true;
                }
                length = 4 * std::size_t(read16(bytes, 2, connection));
                if (length == 0) {
                    if (bytes.size() < 8) {
                        return true;
                    }
                    length = 4 * std::size_t(read32(bytes, 4, connection));
                }
                if (_armed && _how == Arming::cut &&
                    static_cast<std::uint8_t>(bytes[0]) == _opcode) {
                    _cut = true;
                    return false;
                }
            }
            if (length == 0 || bytes.size() < length) {
                return true;
            }
            if (connection.setUp && _armed && _how != Arming::cut &&
                static_cast<std::uint8_t>(bytes[0]) == _opcode && length >= 8) {
                _armed = false;
                bytes.replace(4, 4, 4, '\0');
                connection.refused = static_cast<std::uint16_t>(connection.sequence + 1);
            }
            if (connection.setUp) {
                ++connection.sequence;
            }
            connection.toServer.bytes += bytes.substr(0, length);
            bytes.erase(0, length);
            connection.setUp = true;
            // Whatever came along goes no later than the bytes it came with.
            connection.toServer.descriptors.insert(connection.toServer.descriptors.end(),
                                                   connection.descriptorsFromClient.begin(),
                                                   connection.descriptorsFromClient.end());
            connection.descriptorsFromClient.clear();
        }
    }

    // Moves the server's whole messages to the client's queue; before a cut, up to the refusal
    // of the request refused, after which nothing more is passed on.
    void passMessages(Connection &connection) {
        constexpr std::uint8_t error = 0;
        constexpr std::uint8_t reply = 1;
        constexpr std::uint8_t genericEvent = 35;
        std::string &bytes = connection.fromServer.bytes;
        while (!connection.refusalQueued) {
            std::size_t length = 0;
            bool refusal = false;
            if (!connection.serverSetUp) {
                // The answer to the set-up: its status, a byte, versions, then its further
                // length in words.
                if (bytes.size() < 8) {
                    return;
                }
                length = 8 + 4 * std::size_t(read16(bytes, 6, connection));
            } else {
                // Errors and events take 32 bytes; replies, and events of extensions sent as
                // generic events (with the sent-by-a-client bit or without), more words after.
                if (bytes.size() < 32) {
                    return;
                }
                const auto type = static_cast<std::uint8_t>(bytes[0]);
                length = 32;
                if (type == reply || (type & 0x7f) == genericEvent) {
                    length += 4 * std::size_t(read32(bytes, 4, connection));
                }
                refusal = type == error && connection.refused &&
                          read16(bytes, 2, connection) == *connection.refused;
            }
            if (bytes.size() < length) {
                return;
            }
            connection.toClient.bytes += bytes.substr(0, length);
            bytes.erase(0, length);
            connection.serverSetUp = true;
            std::vector<int> &descriptors = connection.fromServer.descriptors;
            connection.toClient.descriptors.insert(connection.toClient.descriptors.end(),
                                                   descriptors.begin(), descriptors.end());
            descriptors.clear();
            if (refusal) {
                _refused = true;
                connection.refused.reset();
                connection.refusalQueued = _how == Arming::refuseThenCut;
            }
        }
    }

    // The bytes written into the socket that the other end has not read yet.
    static int unread(int socket) {
        int bytes = 0;
        return ioctl(socket, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
    }

    static std::size_t padded(std::size_t length) { return (length + 3) / 4 * 4; }
    static std::uint32_t read16(const std::string &bytes, std::size_t at,
                                const Connection &connection) {
        const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(bytes[at + i])); };
        return connection.littleEndian ? byte(0) | byte(1) << 8 : byte(0) << 8 | byte(1);
    }
    static std::uint32_t read32(const std::string &bytes, std::size_t at,
                                const Connection &connection) {
        const std::uint32_t low = read16(bytes, at, connection);
        const std::uint32_t high = read16(bytes, at + 2, connection);
        return connection.littleEndian ? low | high << 16 : low << 16 | high;
    }

    // Adds what the socket holds, and the descriptors that came with it, to the queue: false at
    // its end.
    static bool receive(int socket, Queue &queue) {
        char buffer[65536];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t count = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (count < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
                const std::size_t descriptors = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < descriptors; ++i) {
                    int descriptor = -1;
                    std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                    queue.descriptors.push_back(descriptor);
                }
            }
        }
        queue.bytes.append(buffer, std::size_t(count));
        return count > 0;
    }

    // Writes as much of the queue as the socket takes, the descriptors with the first bytes:
    // false when the other side has gone.
    static bool send(int socket, Queue &queue) {
        while (!queue.bytes.empty()) {
            iovec part{queue.bytes.data(), queue.bytes.size()};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
            const std::size_t descriptors = std::min<std::size_t>(queue.descriptors.size(), 16);
            if (descriptors > 0) {
                message.msg_control = control;
                message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors);
                cmsghdr *header = CMSG_FIRSTHDR(&message);
                header->cmsg_level = SOL_SOCKET;
                header->cmsg_type = SCM_RIGHTS;
                header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors);
                std::memcpy(CMSG_DATA(header), queue.descriptors.data(), sizeof(int) * descriptors);
            }
            const ssize_t count = sendmsg(socket, &message, MSG_NOSIGNAL);
            if (count < 0) {
                return errno == EAGAIN || errno == EINTR;
            }
            for (std::size_t i = 0; i < descriptors; ++i) {
                close(queue.descriptors[i]);
            }
            queue.descriptors.erase(queue.descriptors.begin(),
                                    queue.descriptors.begin() + std::ptrdiff_t(descriptors));
            queue.bytes.erase(0, std::size_t(count));
        }
        return true;
    }

    static void closeConnection(Connection &connection) {
        for (const int end : {connection.client, connection.server}) {
            close(end);
        }
        for (const std::vector<int> *descriptors :
             {&connection.descriptorsFromClient, &connection.fromServer.descriptors,
              &connection.toServer.descriptors, &connection.toClient.descriptors}) {
            for (const int descriptor : *descriptors) {
                close(descriptor);
            }
        }
    }

    // Every connection breaks at once, as when the server ends.
    void cutAll() {
        for (Connection &connection : _connections) {
            closeConnection(connection);
        }
        _connections.clear();
    }

    std::string _serverPath;
    // The server's process, the only one connections are passed on to.
    pid_t _server = -1;
    DisplayOfTheTests _own;
    int _wake[2] = {-1, -1};
    std::list<Connection> _connections;
    // Once the server has gone the display takes no more connections (the relay's own).
    bool _serverGone = false;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _armed{false};
    std::atomic<std::uint8_t> _opcode{0};
    std::atomic<Arming> _how{Arming::cut};
    std::atomic<bool> _cut{false};
    std::atomic<bool> _refused{false};
    std::thread _thread;
};

} // namespace testsupport
