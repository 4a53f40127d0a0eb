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

    // Where in a document something stands, for a message that names its line: mark() notes
    // where the stream stands, markedLine() then tells the line (from 1, each "\n" ending one)
    // of the byte handed out next at the mark, or 0 before any mark. The lines are counted only
    // as a block is left and when asked for, so that a mark per tag costs the reading nothing.
    void mark() noexcept { _markedPosition = _position; }
    int64_t markedLine() const noexcept;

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
    // The "\n" bytes of the blocks before this one.
    int64_t _linesBeforeBlock = 0;
    // The mark's position in this block, or -1 when it lies in a block before (or there is
    // none), whose line is then _markedLine.
    int32_t _markedPosition = -1;
    int64_t _markedLine = 0;
};

} // namespace vorlund
