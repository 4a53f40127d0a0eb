// A byte source over a shared byte vector: documents held in memory (tests, benchmarks,
// fuzzing, texts built at run time) read through the same stream as files.
#pragma once

#include "vorlund/MBufferedInputStreamProvider.h"
#include "vorlund/MBytesCRef.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vorlund {

class MBufferedInputStreamProviderBytes : public MBufferedInputStreamProvider {
public:
    // largestDelivery caps each read, so callers can see how blocks are refilled from a source
    // that delivers little at a time.
    explicit MBufferedInputStreamProviderBytes(
        MBytesCRef bytes, int32_t largestDelivery = std::numeric_limits<int32_t>::max())
        : _bytes(std::move(bytes)), _largestDelivery(largestDelivery > 0 ? largestDelivery : 1) {}

    int32_t read(uint8_t *buffer, int32_t maximumLength) override {
        const size_t remaining = _bytes.size() - _offset;
        const size_t count = std::min({remaining, static_cast<size_t>(std::max(maximumLength, 0)),
                                       static_cast<size_t>(_largestDelivery)});
        if (count > 0) {
            std::memcpy(buffer, _bytes.data() + _offset, count);
            _offset += count;
        }
        return static_cast<int32_t>(count);
    }

    bool hasError() override { return false; }

private:
    MBytesCRef _bytes;
    size_t _offset = 0;
    int32_t _largestDelivery;
};

} // namespace vorlund
