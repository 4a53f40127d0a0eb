// The criterion that selects an object when one of its children does (kind ',').
#pragma once

#include "vorlund/metaobject/MCriterion.h"

namespace vorlund {

class MCriterionOr : public MCriterion {
public:
    // The children are deep copies of the criteria before the first one of kind '*' in the
    // array; a null array or an end marker first gives no children, which selects nothing.
    explicit MCriterionOr(const MCriterion *criteria) : MCriterion(anyOf, criteria) {}
};

} // namespace vorlund
