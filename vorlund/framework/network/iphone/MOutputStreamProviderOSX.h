// The byte sink over an operating-system file descriptor (a socket or a file) that it owns, or
// over the platform's socket output stream. A write blocks until every byte is accepted or the
// descriptor or stream has ended or failed; the rest is then dropped, and a failure shows in
// hasFailed.
#pragma once

#include "vorlund/MBufferedOutputStreamProvider.h"

#include "platform/net/SocketOutputStream.h"

#include <cstdint>
#include <memory>

namespace vorlund {

class MOutputStreamProviderOSX : public MBufferedOutputStreamProvider {
public:
    // Takes ownership of the descriptor; a negative one is a failed stream.
    explicit MOutputStreamProviderOSX(int fileDescriptor);
    // Writes to the stream, which the caller has opened or will open. While the stream has no
    // space the write waits, serving the main run loop when it runs on the main thread; a stream
    // that has ended, closed or failed by then takes nothing more.
    explicit MOutputStreamProviderOSX(std::shared_ptr<platform::SocketOutputStream> stream);
    ~MOutputStreamProviderOSX() override;

    MOutputStreamProviderOSX(const MOutputStreamProviderOSX &) = delete;
    MOutputStreamProviderOSX &operator=(const MOutputStreamProviderOSX &) = delete;

    void write(const uint8_t *bytes, int32_t length) override;
    // Bytes go straight to the descriptor; there is nothing to flush.
    void flush() override {}
    // Also true when the stream is in the error status.
    bool hasFailed() override;
    bool isGood() { return !hasFailed(); }

    // The error number of the failed write, 0 without an error.
    int errorNumber() const noexcept;

private:
    bool waitForSpace();
    void writeToStream(const uint8_t *bytes, int32_t length);

    std::shared_ptr<platform::SocketOutputStream> _stream;

    int _fileDescriptor;
    bool _failed;
    bool _isSocket = true;
    int _errorNumber = 0;
};

} // namespace vorlund
