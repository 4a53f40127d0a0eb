// The reading direction of a socket stream pair (SocketStream).
#pragma once

#include "platform/net/SocketStream.h"

namespace platform {

class SocketInputStream : public SocketStream {
public:
    explicit SocketInputStream(std::shared_ptr<SocketConnection> connection)
        : SocketStream(std::move(connection), false) {}

    // Waits until bytes have arrived, the peer has ended or the connection failed, also while
    // it is still connecting. The count read; 0 at the peer's end (status at end); -1 after a
    // failure (status error) or on a stream that is not open.
    int32_t read(uint8_t *buffer, int32_t maximumLength);
    bool hasBytesAvailable();
};

} // namespace platform
