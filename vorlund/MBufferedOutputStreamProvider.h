// The byte sink under an MOutputStream: a file, a socket.
#pragma once

#include <cstdint>

namespace vorlund {

class MBufferedOutputStreamProvider {
public:
    virtual ~MBufferedOutputStreamProvider() = default;

    virtual void write(const uint8_t *bytes, int32_t length) = 0;
    virtual void flush() = 0;
    // Failures are reported here only; writing never throws.
    virtual bool hasFailed() = 0;
};

} // namespace vorlund
