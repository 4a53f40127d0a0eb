// The one TCP connection under a pair of socket streams: resolved, connected and (when secure)
// TLS-handshaken by libcurl's connect-only mode without blocking, then read and written directly
// (plain) or through libcurl (TLS). Each step that can wait waits a bounded time, so that the
// caller can serve its run loop between steps. Used from one thread at a time.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {

class SocketConnection {
public:
    enum class State { idle, connecting, connected, failed };

    SocketConnection(std::string host, int32_t port);
    ~SocketConnection();
    SocketConnection(const SocketConnection &) = delete;
    SocketConnection &operator=(const SocketConnection &) = delete;

    // Only before start: whether the connection is TLS with verified peer and host name.
    void setSecure(bool secure) { _secure = secure; }
    bool isSecure() const { return _secure; }

    // Begins resolving and connecting; later calls do nothing.
    void start();
    // Moves a connection that is under way on as far as it can go now, and says where it is.
    State advance();

    // Waits up to the given milliseconds until the socket is ready for the poll events (or,
    // while connecting, until the connection moves on).
    void wait(short events, int milliseconds);
    // Whether the connected socket is ready for the poll events now; a hang-up or an error
    // counts as ready, so that the next transfer finds it.
    bool isReady(short events);

    // What the socket takes now: the count, 0 when it takes nothing yet, -1 with errorNumber
    // set when the connection failed. Never raises SIGPIPE.
    ssize_t send(const uint8_t *bytes, size_t count);
    // What has arrived: the count, 0 at the peer's end, -1 with errno EAGAIN when nothing has
    // arrived yet, -1 with errorNumber set when the connection failed.
    ssize_t receive(uint8_t *buffer, size_t count);

    // One direction is done with the connection; after both, it is shut and the socket closed.
    void closeDirection(bool output);

    int errorNumber() const { return _errorNumber; }
    const std::string &errorText() const { return _errorText; }

private:
    void fail(int errorNumber, std::string text);
    void disconnect();

    std::string _host;
    int32_t _port;
    bool _secure = false;
    State _state = State::idle;
    CURL *_easy = nullptr;
    CURLM *_multi = nullptr;
    curl_socket_t _socket = CURL_SOCKET_BAD;
    int _closedDirections = 0;
    int _errorNumber = 0;
    std::string _errorText;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace platform
