// The socket client's streams and their wrappers.
#include "vorlund/framework/network/iphone/OSXSocketClient.h"

#include "vorlund/framework/network/iphone/MBufferedInputStreamProviderOSX.h"
#include "vorlund/framework/network/iphone/MOutputStreamProviderOSX.h"

namespace vorlund::network {
namespace {

// This is the block size handed to each input wrapper.
constexpr int32_t readBlockSize = 1024;

} // namespace

// Calling connect again replaces the pair and both wrappers. Wrappers already handed out keep
// their own shared streams.
void OSXSocketClient::connect() {
    auto [readStream, writeStream] = platform::SocketStream::createPair(_host.toUtf8(), _port);
    _readStream = std::move(readStream);
    _writeStream = std::move(writeStream);
    // The setting belongs to the connection under both streams.
    _readStream->setSecure(_secure);
    // Each wrapper holds the same shared stream as this client, so both see the status changes
    // made by the get methods and by close.
    _outputStream = MSimpleSharedPointer<MOutputStream>(
        new MOutputStream(new MOutputStreamProviderOSX(_writeStream)));
    _inputStream = MSimpleSharedPointer<MBufferedInputStream>(
        new MBufferedInputStream(new MBufferedInputStreamProviderOSX(_readStream), readBlockSize));
}

MSimpleSharedPointer<MOutputStream> OSXSocketClient::getOutputStream() {
    // The stream is opened only from the not-open status, so repeated calls do not reopen it.
    // Before connect the result is empty.
    if (_writeStream && _writeStream->status() == platform::SocketStreamStatus::notOpen) {
        _writeStream->open();
    }
    return _outputStream;
}

MSimpleSharedPointer<MBufferedInputStream> OSXSocketClient::getInputStream() {
    if (_readStream && _readStream->status() == platform::SocketStreamStatus::notOpen) {
        _readStream->open();
    }
    return _inputStream;
}

void OSXSocketClient::close() {
    for (platform::SocketStream *stream :
         {static_cast<platform::SocketStream *>(_readStream.get()),
          static_cast<platform::SocketStream *>(_writeStream.get())}) {
        // Only open streams are closed. A stream that was never requested stays unopened, so after
        // getInputStream alone only the read stream is closed. The wrappers stay in place and see
        // the closed status.
        if (stream && stream->status() == platform::SocketStreamStatus::open) {
            stream->close();
        }
    }
}

} // namespace vorlund::network
