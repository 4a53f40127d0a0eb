// A byte sink over a standard-library narrow output stream that it owns (for a file, the whole
// file stream).
#pragma once

#include "vorlund/MBufferedOutputStreamProvider.h"

#include <memory>
#include <ostream>

namespace vorlund {

class MBufferedOutputStreamProviderSTL : public MBufferedOutputStreamProvider {
public:
    explicit MBufferedOutputStreamProviderSTL(std::unique_ptr<std::ostream> stream)
        : _stream(std::move(stream)) {}

    void write(const uint8_t *bytes, int32_t length) override {
        if (length > 0) {
            _stream->write(reinterpret_cast<const char *>(bytes), length);
        }
    }
    void flush() override { _stream->flush(); }
    bool hasFailed() override { return _stream->fail(); } // fail() covers the bad state too

private:
    std::unique_ptr<std::ostream> _stream;
};

} // namespace vorlund
