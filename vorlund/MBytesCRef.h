// Shared immutable byte vector: Bytes values, vertex and texture data. Nothing may change the
// bytes of a payload in place, since any number of values may share it.
#pragma once

#include "vorlund/MImmutableRef.h"
#include "vorlund/MSimpleVector.h"

#include <cstring>

namespace vorlund {

class MBytesCRef : public MImmutableRef<MSimpleVector<char>> {
public:
    // The shared empty byte vector.
    MBytesCRef() noexcept : MImmutableRef(nonOwningPointer(emptyBytes())) {}
    MBytesCRef(MSimpleVector<char> &&bytes) : MImmutableRef(std::move(bytes)) {}
    MBytesCRef(const char *bytes, size_t length)
        : MImmutableRef(MSimpleVector<char>(bytes, bytes + length)) {}

    static MBytesCRef nonOwning(const MSimpleVector<char> &bytes) noexcept {
        return MBytesCRef(nonOwningPointer(bytes));
    }
    // The one empty byte vector (length 0, capacity 4) the shared empty constant wraps.
    static const MSimpleVector<char> &emptyBytes() {
        static const MSimpleVector<char> empty(static_cast<const char *>(nullptr),
                                               static_cast<const char *>(nullptr));
        return empty;
    }

    const MSimpleVector<char> &bytes() const { return payloadOr(emptyBytes()); }
    const char *data() const noexcept { return get() ? get()->data() : nullptr; }
    size_t size() const noexcept { return get() ? get()->size() : 0; }
    bool empty() const noexcept { return size() == 0; }

    friend bool operator==(const MBytesCRef &a, const MBytesCRef &b) noexcept {
        return a.sharesPayloadWith(b) ||
               (a.size() == b.size() &&
                (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0));
    }

private:
    explicit MBytesCRef(MSimpleSharedPointer<const MSimpleVector<char>> pointer) noexcept
        : MImmutableRef(std::move(pointer)) {}
    static MSimpleSharedPointer<const MSimpleVector<char>>
    nonOwningPointer(const MSimpleVector<char> &bytes) noexcept {
        return MSimpleSharedPointer<const MSimpleVector<char>>::nonOwning(&bytes);
    }
};

} // namespace vorlund
