// The byte source under an MBufferedInputStream: a file, a socket or memory.
#pragma once

#include <cstdint>

namespace vorlund {

class MBufferedInputStreamProvider {
public:
    virtual ~MBufferedInputStreamProvider() = default;

    // Places up to maximumLength bytes in buffer and returns how many; 0 or less means there
    // is no more data, at the end or after an error (hasError tells which).
    virtual int32_t read(uint8_t *buffer, int32_t maximumLength) = 0;
    virtual bool hasError() = 0;
    // The system's error number of the failure hasError reports, for a message; 0 where the
    // source has none to tell.
    virtual int errorNumber() const noexcept { return 0; }
};

} // namespace vorlund
