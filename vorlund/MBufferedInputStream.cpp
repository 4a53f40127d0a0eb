// Block refills of the buffered input stream.
#include "vorlund/MBufferedInputStream.h"

#include <algorithm>
#include <cstring>

namespace vorlund {

MBufferedInputStream::MBufferedInputStream(MBufferedInputStreamProvider *provider,
                                           int32_t blockSize)
    : _provider(provider), _blockSize(blockSize > 0 ? blockSize : 1) {
    _block = std::make_unique<uint8_t[]>(static_cast<size_t>(_blockSize));
}

MBufferedInputStream::~MBufferedInputStream() = default;

namespace {

// The "\n" bytes among the first `count` of the bytes; the C library's search runs many bytes at
// a time, and documents hold a line break in dozens of bytes.
int64_t lineBreaks(const uint8_t *bytes, int32_t count) {
    int64_t found = 0;
    const uint8_t *at = bytes;
    const uint8_t *const end = bytes + count;
    while (const void *lineBreak = std::memchr(at, '\n', static_cast<size_t>(end - at))) {
        ++found;
        at = static_cast<const uint8_t *>(lineBreak) + 1;
    }
    return found;
}

} // namespace

int64_t MBufferedInputStream::markedLine() const noexcept {
    if (_markedPosition < 0) {
        return _markedLine;
    }
    // After the end the position stays past bytes counted already.
    const int32_t before = std::min(_markedPosition, std::max(_length, 0));
    return 1 + _linesBeforeBlock + lineBreaks(_block.get(), before);
}

int32_t MBufferedInputStream::readByteFromNextBlock() {
    if (_length > 0) {
        if (_markedPosition >= 0) {
            _markedLine = markedLine();
            _markedPosition = -1;
        }
        _linesBeforeBlock += lineBreaks(_block.get(), _length);
    }
    int32_t delivered = _provider->read(_block.get(), _blockSize);
    if (delivered <= 0) {
        // The position stays, so a later request asks the provider again.
        _length = delivered;
        _atEnd = true;
        return -1;
    }
    // A provider that claims more than the block holds must not make us read past it.
    if (delivered > _blockSize) {
        delivered = _blockSize;
    }
    _length = delivered;
    _position = 1;
    return static_cast<int8_t>(_block[0]);
}

} // namespace vorlund
