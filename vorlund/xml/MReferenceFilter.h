// Decides per object whether the MetaStore XML reader puts it into the store.
#pragma once

#include "vorlund/Reference.h"

namespace vorlund {

class MReferenceFilter {
public:
    virtual ~MReferenceFilter() = default;

    // Called with the object's own Reference (instance id 0 when the document gives none).
    virtual bool accept(const Reference &reference) = 0;
};

} // namespace vorlund
