// Connect-only libcurl transfers driven by a multi handle, so that resolving, connecting and the
// TLS handshake never block; afterwards plain bytes go through send(2)/recv(2) with
// MSG_NOSIGNAL, TLS bytes through curl_easy_send/curl_easy_recv.
#include "platform/net/SocketConnection.h"

#include "platform/net/CurlLibrary.h"
#include "platform/net/NetworkSettings.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace platform {
namespace {

// The errno libcurl saw, or the given one when it saw none.
int osErrorOf(CURL *easy, int fallback) {
    long number = 0;
    if (easy && curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &number) == CURLE_OK && number != 0) {
        return static_cast<int>(number);
    }
    return fallback;
}

// The address of the connection, put together part by part, so that no host text can add a path,
// a user or another port to it; empty when the host or port is not one.
std::string urlFor(bool secure, const std::string &host, int32_t port) {
    if (port <= 0 || port > 65535) {
        return {};
    }
    std::string address;
    CURLU *url = curl_url();
    char *text = nullptr;
    if (url && curl_url_set(url, CURLUPART_SCHEME, secure ? "https" : "http", 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_PORT, std::to_string(port).c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        address = text;
    }
    curl_free(text);
    curl_url_cleanup(url);
    return address;
}

} // namespace

SocketConnection::SocketConnection(std::string host, int32_t port)
    : _host(std::move(host)), _port(port) {}

SocketConnection::~SocketConnection() {
    disconnect();
}

void SocketConnection::start() {
    if (_state != State::idle) {
        return;
    }
    _state = State::connecting;
    initialiseCurl();
    _easy = curl_easy_init();
    _multi = curl_multi_init();
    const std::string address = urlFor(_secure, _host, _port);
    if (address.empty() || !_easy || !_multi) {
        fail(EINVAL, "cannot connect to host \"" + _host + "\" port " + std::to_string(_port));
        return;
    }
    curl_easy_setopt(_easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(_easy, CURLOPT_CONNECT_ONLY, 1L);
    // A socket goes straight to its host, never through a web proxy of the environment.
    curl_easy_setopt(_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(_easy, CURLOPT_ERRORBUFFER, _errorBuffer);
    applyTrustSettings(_easy, NetworkSettings::current());
    curl_multi_add_handle(_multi, _easy);
    advance();
}

SocketConnection::State SocketConnection::advance() {
    if (_state != State::connecting) {
        return _state;
    }
    int running = 0;
    curl_multi_perform(_multi, &running);
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        const CURLcode result = message->data.result;
        if (result != CURLE_OK) {
            fail(osErrorOf(_easy, ECONNABORTED),
                 _errorBuffer[0] ? _errorBuffer : curl_easy_strerror(result));
            return _state;
        }
        if (curl_easy_getinfo(_easy, CURLINFO_ACTIVESOCKET, &_socket) != CURLE_OK ||
            _socket == CURL_SOCKET_BAD) {
            fail(ENOTCONN, "the connection has no socket");
            return _state;
        }
        _state = State::connected;
    }
    return _state;
}

void SocketConnection::wait(short events, int milliseconds) {
    if (_state == State::connecting) {
        curl_multi_poll(_multi, nullptr, 0, milliseconds, nullptr);
        advance();
        return;
    }
    if (_state != State::connected) {
        return;
    }
    pollfd descriptor{_socket, events, 0};
    // An interrupted wait only comes round sooner.
    ::poll(&descriptor, 1, milliseconds);
}

bool SocketConnection::isReady(short events) {
    if (advance() != State::connected) {
        return false;
    }
    pollfd descriptor{_socket, events, 0};
    return ::poll(&descriptor, 1, 0) > 0 && descriptor.revents != 0;
}

ssize_t SocketConnection::send(const uint8_t *bytes, size_t count) {
    if (_state != State::connected) {
        return -1;
    }
    if (_secure) {
        size_t sent = 0;
        const CURLcode result = curl_easy_send(_easy, bytes, count, &sent);
        if (result == CURLE_AGAIN) {
            return 0;
        }
        if (result != CURLE_OK) {
            fail(osErrorOf(_easy, EPIPE), curl_easy_strerror(result));
            return -1;
        }
        return static_cast<ssize_t>(sent);
    }
    ssize_t sent;
    do {
        sent = ::send(_socket, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        fail(errno, std::strerror(errno));
    }
    return sent;
}

ssize_t SocketConnection::receive(uint8_t *buffer, size_t count) {
    if (_state != State::connected) {
        return -1;
    }
    if (_secure) {
        size_t received = 0;
        const CURLcode result = curl_easy_recv(_easy, buffer, count, &received);
        if (result == CURLE_AGAIN) {
            errno = EAGAIN;
            return -1;
        }
        if (result != CURLE_OK) {
            fail(osErrorOf(_easy, ECONNRESET), curl_easy_strerror(result));
            return -1;
        }
        return static_cast<ssize_t>(received);
    }
    ssize_t received;
    do {
        received = ::recv(_socket, buffer, count, MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        fail(errno, std::strerror(errno));
    }
    return received;
}

void SocketConnection::closeDirection(bool output) {
    if (++_closedDirections >= 2) {
        disconnect();
        return;
    }
    // TLS has no half-close: its output ends with the connection.
    if (output && !_secure && _state == State::connected) {
        ::shutdown(_socket, SHUT_WR);
    }
}

void SocketConnection::fail(int errorNumber, std::string text) {
    _state = State::failed;
    _errorNumber = errorNumber;
    _errorText = std::move(text);
}

void SocketConnection::disconnect() {
    // libcurl owns the socket and closes it with the handle.
    if (_multi && _easy) {
        curl_multi_remove_handle(_multi, _easy);
    }
    if (_easy) {
        curl_easy_cleanup(_easy);
    }
    if (_multi) {
        curl_multi_cleanup(_multi);
    }
    _easy = nullptr;
    _multi = nullptr;
    _socket = CURL_SOCKET_BAD;
    if (_state == State::connecting || _state == State::connected) {
        _state = State::failed;
        _errorNumber = ENOTCONN;
        _errorText = "the connection is closed";
    }
}

} // namespace platform
