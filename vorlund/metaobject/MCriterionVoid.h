// The end marker of an array of criteria handed to a constructor (kind '*'). Evaluated on its
// own it selects every object.
#pragma once

#include "vorlund/metaobject/MCriterion.h"

namespace vorlund {

class MCriterionVoid : public MCriterion {
public:
    MCriterionVoid() noexcept : MCriterion(matchAll) {}
};

} // namespace vorlund
