// The byte source over an operating-system file, opened lazily by the first read, read with
// read(2) and closed when the provider goes; or over the platform's socket input stream, opened
// by the first read too. Its status follows the platform stream statuses the buffered stream
// expects (not open, open, at end, closed, error).
#pragma once

#include "vorlund/MBufferedInputStreamProvider.h"

#include "platform/net/SocketInputStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vorlund {

class MBufferedInputStreamProviderOSX : public MBufferedInputStreamProvider {
public:
    // The platform stream statuses, the same for files as for sockets.
    using Status = platform::SocketStreamStatus;

    // Gives a descriptor opened for reading (the provider owns it), or -1 with errno set.
    using Opener = std::function<int()>;

    // Nothing is opened yet: a missing file shows as an error at the first read.
    explicit MBufferedInputStreamProviderOSX(std::string path);
    // The file is opened by the opener at the first read, for files that must be opened in a
    // particular way (beneath a folder, refusing links or FIFOs).
    explicit MBufferedInputStreamProviderOSX(Opener opener);
    // Reads the socket stream, waiting for bytes as a file read would; the stream is closed when
    // the provider goes, unless it is still opening.
    explicit MBufferedInputStreamProviderOSX(std::shared_ptr<platform::SocketInputStream> stream);
    ~MBufferedInputStreamProviderOSX() override;

    MBufferedInputStreamProviderOSX(const MBufferedInputStreamProviderOSX &) = delete;
    MBufferedInputStreamProviderOSX &operator=(const MBufferedInputStreamProviderOSX &) = delete;

    // Opens the file if it is not open yet; -1 once the file has ended, closed or failed.
    int32_t read(uint8_t *buffer, int32_t maximumLength) override;
    bool hasError() override { return status() == Status::error; }

    Status status() const noexcept;
    // The error number of the failed open or read, 0 without an error.
    int errorNumber() const noexcept override;

private:
    void open();
    void fail(int errorNumber);

    int32_t readStream(uint8_t *buffer, int32_t maximumLength);

    std::shared_ptr<platform::SocketInputStream> _stream;
    std::string _path;
    Opener _opener;
    int _fileDescriptor = -1;
    Status _status = Status::notOpen;
    int _errorNumber = 0;
};

} // namespace vorlund
