// Byte order of the renderer's data arrays: samples of `sampleSize` bytes stored in the other
// byte order are reversed into a new payload, never in the shared one that copies elsewhere may
// hold.
#pragma once

#include "vorlund/MBytesCRef.h"

#include <cstdint>
#include <utility>

namespace vorlund::opengl {

// The array with the bytes of each whole sample reversed; a trailing part shorter than a sample
// and samples of fewer than 2 bytes stay as they are.
inline MBytesCRef swappedSamples(const MBytesCRef &bytes, int32_t sampleSize) {
    MSimpleVector<char> swapped(bytes->data(), bytes->data() + bytes->size());
    if (sampleSize > 1) {
        const auto sample = static_cast<uint32_t>(sampleSize);
        for (uint32_t start = 0; start + sample <= swapped.size(); start += sample) {
            for (uint32_t low = start, high = start + sample - 1; low < high; ++low, --high) {
                std::swap(swapped[low], swapped[high]);
            }
        }
    }
    return MBytesCRef(std::move(swapped));
}

} // namespace vorlund::opengl
