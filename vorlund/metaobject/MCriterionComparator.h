// The criterion that compares one attribute of an object with a value (kind '0').
//
//   '='  equal        '!'  not equal
//   '<'  less         '>'  greater
//   '{'  at most      '}'  at least
//
// Any other operator character selects nothing.
#pragma once

#include "vorlund/metaobject/MCriterion.h"

namespace vorlund {

class MCriterionComparator : public MCriterion {
public:
    MCriterionComparator(const MIdentifierCRef &attribute, char comparisonOperator,
                         const MValue &value)
        : MCriterion(attribute, comparisonOperator, value) {}
};

} // namespace vorlund
