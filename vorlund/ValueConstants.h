// The value layer's shared constants: the empty texts and bytes, the Boolean texts, the default
// dates, the none Reference and the empty value.
//
// They are inline variables, so the whole program shares one instance of each. Every one is built
// over a payload that outlives all copies and has no counter, so copying or releasing a constant
// on any thread allocates nothing and touches no atomic count.
#pragma once

#include "vorlund/MBytesCRef.h"
#include "vorlund/MDateTime.h"
#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MValue.h"
#include "vorlund/Reference.h"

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
// Defined once, in MValue.cpp, where a Boolean's text form needs them.
const MStringCRef &trueTextConstant();
const MStringCRef &falseTextConstant();
} // namespace detail

// The Boolean text forms.
inline const MStringCRef &trueText = detail::trueTextConstant();
inline const MStringCRef &falseText = detail::falseTextConstant();

// {-1, "", 0}: the parent of top-level objects and the first value of Reference attributes.
inline const Reference noneReference;
inline const MValue emptyValue;

} // namespace vorlund::constants
