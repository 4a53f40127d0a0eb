// One direction of a socket stream pair, with the platform stream statuses: not open, opening
// (resolving and connecting), open, at the peer's end, closed, error (with its errno). Both
// directions share one connection, started by the first of them to open. A stream is used by one
// thread at a time; its status moves on when it is asked for, without blocking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace platform {

class SocketConnection;
class SocketInputStream;
class SocketOutputStream;

enum class SocketStreamStatus : int32_t {
    notOpen = 0,
    opening = 1,
    open = 2,
    reading = 3,
    writing = 4,
    atEnd = 5,
    closed = 6,
    error = 7
};

class SocketStream {
public:
    // The two directions of a connection to the host and port; nothing is resolved or opened.
    static std::pair<std::shared_ptr<SocketInputStream>, std::shared_ptr<SocketOutputStream>>
    createPair(const std::string &host, int32_t port);

    virtual ~SocketStream();
    SocketStream(const SocketStream &) = delete;
    SocketStream &operator=(const SocketStream &) = delete;

    // For both directions, before either opens: TLS with the peer's certificate and host name
    // verified (NetworkSettings names the trusted authorities).
    void setSecure(bool secure);

    // Starts connecting when the connection has not started yet; a stream that is not in the
    // not-open state is left as it is.
    void open();
    // Closes an open stream, or one opening, at its end or failed; closing both directions
    // closes the socket. The output direction of a plain connection also tells the peer that
    // no more bytes come.
    void close();
    SocketStreamStatus status();

    // The errno of the failure (0 when the failure had none), and a description of it.
    int errorNumber() const { return _errorNumber; }
    const std::string &errorText() const { return _errorText; }

    // One bounded wait for the direction's readiness. On the thread of the main run loop
    // (NetworkSettings) the wait is short and one turn of the loop follows, so that the thread
    // keeps serving its run loop while it waits.
    void waitOnce();

protected:
    SocketStream(std::shared_ptr<SocketConnection> connection, bool output);

    // Status open when the connection is up, error when it failed.
    void refresh();
    void failFromConnection();

    std::shared_ptr<SocketConnection> _connection;
    SocketStreamStatus _status = SocketStreamStatus::notOpen;

private:
    bool _output;
    int _errorNumber = 0;
    std::string _errorText;
};

} // namespace platform
