// The attribute set under which store listeners receive the committing transaction.
#pragma once

#include "vorlund/metaobject/AttributeSet.h"

namespace vorlund {

class Context : public AttributeSet {
public:
    Context() = default;
    explicit Context(const MSimpleSharedPointer<AttributeSet> &source) : AttributeSet(source) {}
};

} // namespace vorlund
