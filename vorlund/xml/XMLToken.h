// The XML pull parser's record of the document or of one open element: its current event, its
// name and the attributes of its start tag.
#pragma once

#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/xml/XMLAttribute.h"

#include <cstdint>

namespace vorlund {

struct XMLToken {
    int32_t event;
    MIdentifierCRef name; // empty for the document
    MSimpleVector<XMLAttribute> attributes;
};

} // namespace vorlund
