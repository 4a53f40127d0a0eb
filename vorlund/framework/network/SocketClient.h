// A client of one host and port: connect makes a pair of byte streams to it, opened by the first
// request for each; close closes those that are open. Calling order: construct, optionally
// setSecure, connect, getOutputStream / getInputStream as needed, close. One thread uses a client.
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MOutputStream.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"

#include <cstdint>

namespace vorlund::network {

class SocketClient {
public:
    SocketClient(const MStringCRef &host, int32_t port) : _host(host), _port(port) {}
    virtual ~SocketClient() = default;
    SocketClient(const SocketClient &) = delete;
    SocketClient &operator=(const SocketClient &) = delete;

    // TLS with the peer's certificate and host name verified; before connect.
    virtual void setSecure(bool secure) { _secure = secure; }
    // Kept for the interface; nothing reads it.
    virtual void setIntegerOption(int32_t option) { _integerOption = option; }
    virtual void connect() = 0;
    virtual MSimpleSharedPointer<MOutputStream> getOutputStream() = 0;
    virtual MSimpleSharedPointer<MBufferedInputStream> getInputStream() = 0;
    virtual void close() = 0;

    const MStringCRef &getHost() const { return _host; }
    int32_t getPort() const { return _port; }
    bool isSecure() const { return _secure; }

protected:
    MStringCRef _host;
    int32_t _port;
    int32_t _integerOption = 10000;
    bool _secure = false;
};

} // namespace vorlund::network
