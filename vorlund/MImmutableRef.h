// Common base of the shared immutable values (texts and byte vectors): a shared pointer to a
// payload that is never changed after construction. Copying shares the payload; to change a
// value is to assign another one.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"

#include <utility>

namespace vorlund {

template <class Payload> class MImmutableRef : public MSimpleSharedPointer<const Payload> {
    using Pointer = MSimpleSharedPointer<const Payload>;

public:
    using payload_type = Payload;

    // A new payload owned by this value (count 1).
    explicit MImmutableRef(Payload &&payload) : Pointer(new Payload(std::move(payload))) {}

    // True only for a value without any payload (the null text constant); empty texts are not null.
    bool isNull() const noexcept { return this->get() == nullptr; }

    // Two values share their payload: the identity test used to skip work on assignment.
    bool sharesPayloadWith(const MImmutableRef &other) const noexcept {
        return this->get() == other.get();
    }

    // The payload to fill anew, for a value that is the only holder of its payload (nobody can
    // see the change); null otherwise. Lets a producer of many values reuse their storage.
    Payload *payloadToRefill() noexcept {
        return this->isSoleOwner() ? const_cast<Payload *>(this->get()) : nullptr;
    }

protected:
    MImmutableRef() noexcept = default;
    constexpr explicit MImmutableRef(Pointer pointer) noexcept : Pointer(std::move(pointer)) {}

    // The payload, or the given empty one for a null value.
    const Payload &payloadOr(const Payload &empty) const noexcept {
        return this->get() ? *this->get() : empty;
    }
};

} // namespace vorlund
