// The criterion that selects every object (kind '.'). Unlike the match-all default it is no
// end marker, so it may stand inside an array of criteria.
#pragma once

#include "vorlund/metaobject/MCriterion.h"

namespace vorlund {

class MCriterionTrue : public MCriterion {
public:
    MCriterionTrue() noexcept : MCriterion(alwaysTrue) {}
};

} // namespace vorlund
