// The byte sink over an operating-system file descriptor (a socket or a file) that it owns.
// A write blocks until every byte is accepted or the descriptor has failed; the rest is then
// dropped and the failure shows in hasFailed.
#pragma once

#include "vorlund/MBufferedOutputStreamProvider.h"

#include <cstdint>

namespace vorlund {

class MOutputStreamProviderOSX : public MBufferedOutputStreamProvider {
public:
    // Takes ownership of the descriptor; a negative one is a failed stream.
    explicit MOutputStreamProviderOSX(int fileDescriptor);
    ~MOutputStreamProviderOSX() override;

    MOutputStreamProviderOSX(const MOutputStreamProviderOSX &) = delete;
    MOutputStreamProviderOSX &operator=(const MOutputStreamProviderOSX &) = delete;

    void write(const uint8_t *bytes, int32_t length) override;
    // Bytes go straight to the descriptor; there is nothing to flush.
    void flush() override {}
    bool hasFailed() override { return _failed; }
    bool isGood() { return !_failed; }

    // The error number of the failed write, 0 without an error.
    int errorNumber() const noexcept { return _errorNumber; }

private:
    bool waitForSpace();

    int _fileDescriptor;
    bool _failed;
    bool _isSocket = true;
    int _errorNumber = 0;
};

} // namespace vorlund
