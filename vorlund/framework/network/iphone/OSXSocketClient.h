// The socket client over the platform's socket stream pair: connect makes the pair and the two
// byte-stream wrappers without opening anything; each wrapper's stream opens on its first
// request; close closes the streams that are open. Streams still opening are left alone.
#pragma once

#include "vorlund/framework/network/SocketClient.h"

#include "platform/net/SocketInputStream.h"
#include "platform/net/SocketOutputStream.h"

#include <memory>

namespace vorlund::network {

class OSXSocketClient : public SocketClient {
public:
    using SocketClient::SocketClient;

    void connect() override;
    // Empty before connect.
    MSimpleSharedPointer<MOutputStream> getOutputStream() override;
    MSimpleSharedPointer<MBufferedInputStream> getInputStream() override;
    void close() override;

    // The platform streams under the wrappers, empty before connect.
    const std::shared_ptr<platform::SocketInputStream> &readStream() const { return _readStream; }
    const std::shared_ptr<platform::SocketOutputStream> &writeStream() const {
        return _writeStream;
    }

private:
    std::shared_ptr<platform::SocketInputStream> _readStream;
    std::shared_ptr<platform::SocketOutputStream> _writeStream;
    MSimpleSharedPointer<MOutputStream> _outputStream;
    MSimpleSharedPointer<MBufferedInputStream> _inputStream;
};

} // namespace vorlund::network
