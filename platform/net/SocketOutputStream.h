// The writing direction of a socket stream pair (SocketStream).
#pragma once

#include "platform/net/SocketStream.h"

namespace platform {

class SocketOutputStream : public SocketStream {
public:
    explicit SocketOutputStream(std::shared_ptr<SocketConnection> connection)
        : SocketStream(std::move(connection), true) {}

    // Whether a write would take bytes now; also true once the connection has failed or hung
    // up, so that the write reports it.
    bool hasSpaceAvailable();
    // Writes what the socket takes now without waiting: the count (0 when it takes nothing),
    // -1 after a failure (status error) or on a stream that is not open. A peer that went away
    // fails the stream; it never raises SIGPIPE.
    int32_t write(const uint8_t *bytes, int32_t length);
};

} // namespace platform
