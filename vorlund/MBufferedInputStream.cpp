// Block refills of the buffered input stream.
#include "vorlund/MBufferedInputStream.h"

namespace vorlund {

MBufferedInputStream::MBufferedInputStream(MBufferedInputStreamProvider *provider,
                                           int32_t blockSize)
    : _provider(provider), _blockSize(blockSize > 0 ? blockSize : 1) {
    _block = std::make_unique<uint8_t[]>(static_cast<size_t>(_blockSize));
}

MBufferedInputStream::~MBufferedInputStream() = default;

int32_t MBufferedInputStream::readByteFromNextBlock() {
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
