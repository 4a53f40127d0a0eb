// The statuses of the two directions over their shared connection, and the waits between
// transfers that keep the main run loop turning.
#include "platform/net/SocketStream.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/SocketConnection.h"
#include "platform/net/SocketInputStream.h"
#include "platform/net/SocketOutputStream.h"

#include <cassert>
#include <cerrno>
#include <poll.h>

namespace platform {
namespace {

// The longest a wait lasts before the stream looks again; on the main thread between turns of
// its run loop, the time a turn may be late.
constexpr int backgroundWaitMilliseconds = 1000;
constexpr int mainThreadWaitMilliseconds = 10;

} // namespace

std::pair<std::shared_ptr<SocketInputStream>, std::shared_ptr<SocketOutputStream>>
SocketStream::createPair(const std::string &host, int32_t port) {
    auto connection = std::make_shared<SocketConnection>(host, port);
    return {std::make_shared<SocketInputStream>(connection),
            std::make_shared<SocketOutputStream>(connection)};
}

SocketStream::SocketStream(std::shared_ptr<SocketConnection> connection, bool output)
    : _connection(std::move(connection)), _output(output) {
    assert(_connection);
}

SocketStream::~SocketStream() = default;

void SocketStream::setSecure(bool secure) {
    _connection->setSecure(secure);
}

void SocketStream::open() {
    if (_status != SocketStreamStatus::notOpen) {
        return;
    }
    _status = SocketStreamStatus::opening;
    _connection->start();
    refresh();
}

void SocketStream::close() {
    if (_status == SocketStreamStatus::closed) {
        return;
    }
    _status = SocketStreamStatus::closed;
    _connection->closeDirection(_output);
}

SocketStreamStatus SocketStream::status() {
    refresh();
    return _status;
}

void SocketStream::refresh() {
    if (_status != SocketStreamStatus::opening && _status != SocketStreamStatus::open) {
        return;
    }
    switch (_connection->advance()) {
    case SocketConnection::State::connected:
        _status = SocketStreamStatus::open;
        break;
    case SocketConnection::State::failed:
        failFromConnection();
        break;
    case SocketConnection::State::idle:
    case SocketConnection::State::connecting:
        break;
    }
}

void SocketStream::failFromConnection() {
    _status = SocketStreamStatus::error;
    _errorNumber = _connection->errorNumber();
    _errorText = _connection->errorText();
}

void SocketStream::waitOnce() {
    const short events = _output ? POLLOUT : POLLIN;
    RunLoop *mainLoop = NetworkSettings::current().mainRunLoop;
    if (mainLoop && mainLoop->isLoopThread()) {
        _connection->wait(events, mainThreadWaitMilliseconds);
        mainLoop->runOnce(0);
    } else {
        _connection->wait(events, backgroundWaitMilliseconds);
    }
    refresh();
}

int32_t SocketInputStream::read(uint8_t *buffer, int32_t maximumLength) {
    refresh();
    while (_status == SocketStreamStatus::opening) {
        waitOnce();
    }
    if (_status != SocketStreamStatus::open) {
        return _status == SocketStreamStatus::atEnd ? 0 : -1;
    }
    if (maximumLength <= 0) {
        return 0;
    }
    for (;;) {
        const ssize_t received = _connection->receive(buffer, static_cast<size_t>(maximumLength));
        if (received > 0) {
            return static_cast<int32_t>(received);
        }
        if (received == 0) {
            _status = SocketStreamStatus::atEnd;
            return 0;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failFromConnection();
            return -1;
        }
        waitOnce();
        if (_status != SocketStreamStatus::open) {
            return -1;
        }
    }
}

bool SocketInputStream::hasBytesAvailable() {
    refresh();
    return _status == SocketStreamStatus::open && _connection->isReady(POLLIN);
}

bool SocketOutputStream::hasSpaceAvailable() {
    refresh();
    return _status == SocketStreamStatus::open && _connection->isReady(POLLOUT);
}

int32_t SocketOutputStream::write(const uint8_t *bytes, int32_t length) {
    refresh();
    if (_status != SocketStreamStatus::open) {
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    const ssize_t sent = _connection->send(bytes, static_cast<size_t>(length));
    if (sent < 0) {
        failFromConnection();
        return -1;
    }
    return static_cast<int32_t>(sent);
}

} // namespace platform
