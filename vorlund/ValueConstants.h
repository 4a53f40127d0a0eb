// The value layer's shared constants: the empty texts and bytes, the Boolean texts, the default
// dates, the none Reference, the empty value and the match-all criterion.
//
// They are inline variables, so the whole program shares one instance of each; that matters for
// the match-all criterion, which a store's count recognises by its address. Every one is built
// over a payload that outlives all copies and has no counter, so copying or releasing a constant
// on any thread allocates nothing and touches no atomic count.
#pragma once

#include "vorlund/MBytesCRef.h"
#include "vorlund/MDateTime.h"
#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MValue.h"
#include "vorlund/Reference.h"
#include "vorlund/metaobject/MCriterion.h"

#include <cstdint>
#include <string>

namespace vorlund::constants {

// Over the one empty byte vector (length 0, capacity 4).
inline const MBytesCRef emptyBytes;
inline constexpr int32_t defaultDate = 0;
inline constexpr MDateTime defaultDateTime{0, 0};
// No text at all, unlike the empty text: an absent XML attribute reads as this.
inline const MStringCRef nullString = MStringCRef::null();
inline const MStringCRef emptyString;
inline const MIdentifierCRef emptyIdentifier;

namespace detail {
inline const std::wstring trueWideText = L"true";
inline const std::wstring falseWideText = L"false";
} // namespace detail

// The Boolean text forms.
inline const MStringCRef trueText = MStringCRef::nonOwning(detail::trueWideText);
inline const MStringCRef falseText = MStringCRef::nonOwning(detail::falseWideText);

// {-1, "", 0}: the parent of top-level objects and the first value of Reference attributes.
inline const Reference noneReference;
inline const MValue emptyValue;
// Kind '*': selects every object. Pass this very object where a store needs the match-all
// criterion; an equal copy is not accepted in its place.
inline const MCriterion matchAllCriterion;

} // namespace vorlund::constants
