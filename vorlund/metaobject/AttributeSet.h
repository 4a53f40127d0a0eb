// Named values that travel with a transaction to the store's listeners (the scene's host view
// passes its parent view this way).
#pragma once

#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MValue.h"

#include <memory>

namespace vorlund {

class AttributeSet {
public:
    AttributeSet() = default;
    // A copy of the source's attributes; empty for an empty handle.
    explicit AttributeSet(const MSimpleSharedPointer<AttributeSet> &source);
    AttributeSet(const AttributeSet &) = delete;
    AttributeSet &operator=(const AttributeSet &) = delete;
    virtual ~AttributeSet() = default;

    void setAttribute(const MIdentifierCRef &name, const MValue &value);
    // A copy of the value under the name; the empty value when there is none.
    MValue getAttribute(const MIdentifierCRef &name) const;

private:
    // Made on the first setAttribute: most transactions carry no attributes.
    std::unique_ptr<MSimpleHashtable<MIdentifierCRef, MValue>> _attributes;
};

} // namespace vorlund
