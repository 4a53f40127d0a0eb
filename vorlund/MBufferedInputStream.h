// Reads a byte source in blocks and hands the bytes out one at a time; the input of the XML
// pull parser.
#pragma once

#include "vorlund/MBufferedInputStreamProvider.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vorlund {

class MBufferedInputStream {
public:
    // Takes ownership of the provider. Every creator in the system uses 1024-byte blocks.
    MBufferedInputStream(MBufferedInputStreamProvider *provider, int32_t blockSize);
    virtual ~MBufferedInputStream();

    MBufferedInputStream(const MBufferedInputStream &) = delete;
    MBufferedInputStream &operator=(const MBufferedInputStream &) = delete;

    // The next byte as a signed 8-bit value, or -1 with the end flag set when the provider has
    // nothing more. The byte 0xFF also reads as -1, so callers tell the end by isAtEnd.
    int32_t readByte() {
        if (_position < _length) {
            return static_cast<int8_t>(_block[_position++]);
        }
        return readByteFromNextBlock();
    }

    // The bytes of the current block not handed out yet, so that a caller can scan a run of
    // them at once; skipBufferedBytes then hands out the first count of them. Nothing is read.
    std::span<const uint8_t> bufferedBytes() const noexcept {
        return _position < _length
                   ? std::span<const uint8_t>(_block.get() + _position,
                                              static_cast<size_t>(_length - _position))
                   : std::span<const uint8_t>();
    }
    void skipBufferedBytes(size_t count) noexcept { _position += static_cast<int32_t>(count); }

    // Set once the provider delivered nothing; never cleared.
    bool isAtEnd() const noexcept { return _atEnd; }

    // Whether the provider reports an error (a creator may refuse such a stream).
    bool hasError() const { return _provider->hasError(); }
    // The provider's error number (MBufferedInputStreamProvider::errorNumber).
    int errorNumber() const noexcept { return _provider->errorNumber(); }

private:
    int32_t readByteFromNextBlock();

    std::unique_ptr<MBufferedInputStreamProvider> _provider;
    std::unique_ptr<uint8_t[]> _block;
    int32_t _blockSize;
    int32_t _position = 0;
    int32_t _length = 0;
    bool _atEnd = false;
};

} // namespace vorlund
